// The program's own messages: the Polish and English texts and kal::msg().
#include "server/msgs.hpp"

#include <iterator>
#include <string>
#include <vector>

#include "lib/codepage.hpp"
#include "server/msgs_table.hpp"
#include "server/oo_texts.hpp"

namespace kal {
namespace {

// The Polish texts, one per m:: id. The placeholders %1 to %9 are filled in by msg(id, args) from
// the argument at that position, and a text may use one twice, as line_count_range does with %1.
// msg returns these texts as written, with no code-page step, unlike the Spanish ones it converts.
constexpr MsgEntry kPolish[] = {
    {m::date_impossible, "Niemożliwa data '%1' w polu %2 - nic nie zostało zapisane !"},
    {m::time_impossible, "Niemożliwa godzina '%1' w polu %2 - nic nie zostało zapisane !"},
    {m::page_not_for_role, "Nie masz uprawnień do tej strony !"},
    {m::not_a_number, "%1: to nie jest liczba !"},
    {m::changes_not_saved, "Zmiany nie zostały zapisane na dysku: %1"},
    {m::form_record_gone, "Formularz należy do zlecenia lub dokumentu, którego sesja już nie przechowuje - nic nie zapisano. Otwórz go ponownie !"},
    {m::form_record_replaced, "Formularz dotyczy rekordu, który został usunięty lub którego numer nosi teraz nowy rekord - nic nie zapisano !"},
    {m::form_repeated, "Ten formularz został już wysłany: nic nie zrobiono drugi raz, strona pokazuje stan po pierwszym wysłaniu."},
    {m::value_refused, "W polu %1: %2 - nic nie zostało zapisane !"},
    {m::value_not_number, "to nie jest liczba ('%1')"},
    {m::value_out_of_range, "liczba '%1' jest poza zakresem (%2)"},
    {m::value_not_integer, "to nie jest liczba całkowita od %1 do %2 ('%3')"},
    {m::value_not_id, "'%1' nie jest numerem Id"},
    {m::value_no_record, "nie ma rekordu Id=%1 w tabeli %2"},
    {m::text_too_long, "tekst ma %1 znaków, najwyżej %2"},
    {m::value_refused_unnamed, "W formularzu: %1 - nic nie zostało zapisane !"},
    {m::date_impossible_unnamed, "Niemożliwa data '%1' w formularzu - nic nie zostało zapisane !"},
    {m::time_impossible_unnamed, "Niemożliwa godzina '%1' w formularzu - nic nie zostało zapisane !"},
    {m::field_in_row, "%1, wiersz %2"},
    {m::line_new, "Nowa pozycja"},
    {m::line_numbered, "Pozycja %1"},
    {m::session_full, "Formularz nie został przyjęty: sesja przechowywałaby %1 kB, a mieści najwyżej %2 kB - nic nie zostało zapisane !"},
    {m::file_not_saved, "Nie można zapisać pliku %1 !"},
    {m::files_not_saved, "Nie można zapisać plików %1 !"},
    {m::file_not_written, "Nie zapisano pliku %1 !"},
    {m::file_not_read, "Nie można odczytać pliku %1 !"},
    {m::printout_not_made, "Nie można utworzyć pliku wydruk.pdf !"},
    {m::printout_too_big, "Wydruk jest za duży, by go wysłać: ma %1 bajtów, a odpowiedź serwera mieści niecałe %2 MB. Nie wysłano go."},
    {m::export_missing, "Plik %1 jeszcze nie istnieje: najpierw wykonaj eksport."},
    {m::export_not_sent, "Pliku %1 nie można wysłać."},
    {m::no_free_id_in_table, "Brak wolnego Id w tabeli %1 !"},
    {m::record_not_added, "Nie można dodać rekordu do tabeli %1 !"},
    {m::name_no_free_id, "Nie dodano nazwy: lista nie ma już wolnego numeru (Id) !"},
    {m::name_no_memory, "Nie dodano nazwy: brak pamięci !"},
    {m::name_no_goods_table, "Nie dodano nazwy: brak tabeli towarów !"},
    {m::user_role_missing, "Wybierz rolę użytkownika !"},
    {m::user_firm_taken, "Firma %1 ma już użytkownika !"},
    {m::user_login_taken, "Login %1 jest już zajęty !"},
    {m::password_not_saved, "Nie można zapisać hasła !"},
    {m::user_not_added, "Nie można dodać użytkownika !"},
    {m::login_suspended, "Logowanie wstrzymane: pliku użytkowników Users.dat nie udało się odczytać w całości. Przywróć plik z kopii zapasowej i uruchom program ponownie."},
    {m::login_wait, "Zbyt wiele nieudanych prób logowania użytkownika %1: spróbuj ponownie za %2 s."},
    {m::login_busy, "Zbyt wiele prób logowania naraz: spróbuj ponownie za %1 s."},
    {m::login_name_busy, "Zbyt wiele prób logowania użytkownika %1 naraz: spróbuj ponownie za %2 s."},
    {m::host_refused, "Program nie odpowiada pod nazwą %1. Otwórz go przez adres IP komputera albo localhost lub dopisz tę nazwę w ustawieniu \"%2\"."},
    {m::setting_refused, "Nie zapisano ustawienia \"%1\": wartość '%2' odrzucona"},
    {m::setting_out_of_range, "Nie zapisano ustawienia \"%1\": wartość '%2' musi być liczbą od %3 do %4"},
    {m::setting_out_of_range_or_off, "Nie zapisano ustawienia \"%1\": wartość '%2' musi być liczbą od %3 do %4 albo 0 (wcale)"},
    {m::settings_not_saved, "Nie zapisano ustawień: nie można zapisać pliku ustawienia.txt !"},
    {m::settings_rest_saved, "Pozostałe ustawienia zapisano."},
    {m::backup_time_refused, "Nie zmieniono godziny kopii zapasowej: '%1' nie jest godziną w postaci gg:mm (00:00 - 23:59)"},
    {m::backup_path_refused, "Nie zapisano katalogu kopii zapasowych: %1"},
    {m::backup_path_none, "brak katalogu kopii zapasowych"},
    {m::backup_path_unknown, "katalogu kopii zapasowych '%1' nie można ustalić"},
    {m::backup_path_inside, "katalog kopii zapasowych '%1' jest katalogiem programu lub danych albo katalogiem nad nim; wybierz inny nośnik"},
    {m::backup_not_made, "Kopia zapasowa nie została wykonana."},
    {m::backup_failed, "Kopia zapasowa nie została wykonana: %1"},
    {m::backup_dir_not_made, "Kopia zapasowa nie została wykonana: nie można utworzyć katalogu '%1'"},
    {m::backup_incomplete_one, "Kopia zapasowa w '%1' jest niepełna: nie zapisano %2 pliku (%3)"},
    {m::backup_incomplete_many, "Kopia zapasowa w '%1' jest niepełna: nie zapisano %2 plików (%3)"},
    {m::labels_template_unreadable, "Nie można otworzyć szablonu etykiet %1 !"},
    {m::labels_template_full, "Szablon %1 nie ma więcej etykiet, pominięte oznaczone towary: %2"},
    {m::page_outdated_line, "Strona była nieaktualna: pozycji nie dodano, sprawdź listę i dodaj ją ponownie !"},
    {m::line_gone, "Pozycja %1 została w międzyczasie usunięta - nic nie zapisano, sprawdź listę !"},
    {m::goods_missing, "Brak towaru Id=%1 w bazie !"},
    {m::goods_not_number, "Towaru nie zapisano: jedno z jego pól liczbowych nie jest liczbą !"},
    {m::goods_no_free_id, "Nie można dodać towaru: brak wolnego Id !"},
    {m::goods_no_vat, "Towar nie ma stawki VAT: cena netto nie została przeliczona !"},
    {m::goods_type_in_use, "Typ towaru %1 nie został usunięty: mają go towary (%2) !\n"},
    {m::vat_rate_in_use, "Stawka VAT %1 nie została usunięta: mają ją towary (%2) !\n"},
    {m::line_count_range, "liczba sztuk musi być liczbą od -%1 do %1"},
    {m::line_price_range, "cena jest poza zakresem kwot (najwyżej %1)"},
    {m::line_value_range, "wartość pozycji (cena razy liczba sztuk) jest poza zakresem kwot (najwyżej %1)"},
    {m::line_refused, "%1: %2 - nic nie zostało zapisane !"},
    {m::total_refused, "Suma dokumentu byłaby poza zakresem kwot (najwyżej %1) - nic nie zostało zapisane !"},
    {m::document_foreign_form, "Formularz zawiera inny dokument: otwórz dokument ponownie, nic nie zapisano !"},
    {m::document_other_list, "Ten dokument należy do innej listy: otwórz go z jego listy, nic nie zmieniono !"},
    {m::document_number_taken, "Dokument o numerze %1 jest już zapisany: nie zapisano drugiego !"},
    {m::document_number_moved, "Numer %1 był już zajęty: dokument zapisano pod numerem %2."},
    {m::document_files_not_saved, "Nie można zapisać plików dokumentu !"},
    {m::document_not_saved, "Nie zapisano dokumentu !"},
    {m::document_not_started, "Formularz dokumentu nie został rozpoczęty (nie ma numeru): zacznij od \"%1\", nic nie zapisano !"},
    {m::paid_not_number, "Kwota zapłacona nie jest liczbą, nic nie zapisano !"},
    {m::attachment_name_refused, "Nazwa pliku '%1' jest niedozwolona: podaj samą nazwę pliku z katalogu %2 !"},
    {m::attachment_too_big, "Plik %1 jest za duży (więcej niż %2 bajtów), nie odczytano go !"},
    {m::repair_code_not_found, "Nie znaleziono zlecenia o tym kodzie !"},
    {m::repair_planned_before, "Zlecenie zaplanowane już wcześniej."},
    {m::repair_not_planned, "To zlecenie nie jest zaplanowane."},
    {m::repair_no_free_number, "Brak wolnego numeru zlecenia !"},
    {m::repair_no_such_id, "Nie ma naprawy o numerze (Id) %1 !"},
    {m::repair_missing, "Brak naprawy Id=%1 w bazie !"},
    {m::repair_missing_by_key, "Brak w bazie Id_Naprawy=%1"},
    {m::firm_missing, "Brak kontrahenta %1 w bazie !"},
    {m::repair_foreign_form, "Zlecenie %1 nie zostało zapisane: formularz zawiera inne zlecenie (%2). Otwórz zlecenie ponownie !"},
    {m::repair_state_changed, "Stan naprawy zmienił się w międzyczasie z \"%1\" na \"%2\" - nic nie zmieniono !"},
    {m::repair_kind_fixed_delete, "Rodzaju naprawy %1 nie można usunąć !\n"},
    {m::repair_kind_fixed_rename, "Nazwy rodzaju naprawy %1 nie można zmienić !\n"},
    {m::acceptance_no_equipment, "Nie przyjęto naprawy: nie ma takiego sprzętu !"},
    {m::acceptance_not_stored, "Nie przyjęto naprawy: taka naprawa została już przyjęta albo nie dała się zapisać !"},
    {m::acceptance_no_ids, "Nie przyjęto naprawy: zabrakło numerów (Id) napraw !"},
    {m::acceptance_not_open, "Nie przyjęto naprawy: formularz nie jest otwarty do przyjęcia, zacznij od \"%1\"."},
    {m::acceptance_done, "Ta naprawa została już przyjęta (numer %1). Następną zacznij od \"%2\"."},
    {m::acceptance_pick_goods, "Wybierz %1 z listy albo dopisz nowy przyciskiem \"%2\" !"},
    {m::annual_not_saved, "Nie zapisano przeglądu rocznego naprawy !"},
    {m::owner_not_saved, "Nie zapisano właściciela !"},
    {m::equipment_not_written, "Nie zapisano sprzętu !"},
    {m::equipment_fields_not_saved, "Nie zapisano dodatkowych pól sprzętu !"},
    {m::equipment_duplicate, "Ten sprzęt został już zapisany - nie utworzono drugiego !"},
    {m::equipment_not_saved, "Nie można zapisać sprzętu !"},
    {m::equipment_foreign_form, "Formularz dotyczy innego sprzętu - otwórz sprzęt ponownie, nic nie zapisano !"},
    {m::protocol_no_row_id, "Brak wolnego numeru wiersza - nic nie dodano !"},
    {m::protocol_bad_count, "Niepoprawna liczba sztuk - nic nie dodano !"},
    {m::protocol_not_saved, "Nie można zapisać protokołu !"},
    {m::cycle_period_refused, "Okres cyklu musi być liczbą dni od 0 do 36500 - nic nie zostało zapisane !"},
    {m::cycle_date_unreadable, "Nie można odczytać daty przeglądu '%1' - cykl bez zmian !"},
    {m::cycle_confirmed_meanwhile, "Przegląd został w międzyczasie potwierdzony (ostatni: %1) - nic nie zmieniono !"},
    {m::card_missing, "Nie ma karty usług o Id %1 !"},
    {m::card_foreign_form, "Formularz należy do innej karty usług niż otwarta - nic nie zostało zapisane. Otwórz kartę ponownie !"},
    {m::card_cost_not_number, "Dodatkowy koszt to nie jest liczba - karta nie została zapisana !"},
    {m::card_repair_missing, "Nie ma naprawy o Id %1 - karta nie została założona !"},
    {m::card_not_added, "Nie można dodać karty usług !"},
    {m::plan_cost_not_number, "Planowany koszt to nie jest liczba - plan nie został zapisany !"},
    {m::plan_not_added, "Nie można dodać planu !"},
    {m::trip_not_added, "Nie można dodać dojazdu !"},
    {m::trip_rate_refused, "Stawka za godzinę w wierszu %1 musi być liczbą całkowitą nie mniejszą niż 0 - wiersz nie został zapisany !"},
    {m::trip_km_not_number, "Dojazd w wierszu %1 to nie jest liczba - wiersz nie został zapisany !"},
    {m::cost_row_not_added, "Nie można dodać kosztu do tabeli Serwisanci_koszty !"},
    {m::sort_ascending, "rosnąco"},
    {m::sort_descending, "malejąco"},
    {m::calendar_pick, "Kliknij, aby wybrać datę z kalendarza"},
    {m::inspection_date_empty, "Data przeglądu (pusta: data planowa)"},
};

// The English texts for the same ids. Each must use the same placeholder numbers as its Polish
// counterpart, because a caller passes one argument list whatever the language: login_wait takes
// the user as %1 and the seconds as %2 in both. Texts that end in a LF keep it here too.
constexpr MsgEntry kEnglish[] = {
    {m::date_impossible, "Impossible date '%1' in the field %2 - nothing was saved !"},
    {m::time_impossible, "Impossible time '%1' in the field %2 - nothing was saved !"},
    {m::page_not_for_role, "You have no rights to this page !"},
    {m::not_a_number, "%1: this is not a number !"},
    {m::changes_not_saved, "The changes were not saved to the disk: %1"},
    {m::form_record_gone, "The form belongs to a repair order or document the session no longer holds - nothing was saved. Open it again !"},
    {m::form_record_replaced, "The form belongs to a record that was deleted or whose Id now names a new record - nothing was saved !"},
    {m::form_repeated, "This form was sent already: nothing was done a second time, the page shows what the first sending left."},
    {m::value_refused, "In the field %1: %2 - nothing was saved !"},
    {m::value_not_number, "this is not a number ('%1')"},
    {m::value_out_of_range, "the number '%1' is out of range (%2)"},
    {m::value_not_integer, "this is not a whole number from %1 to %2 ('%3')"},
    {m::value_not_id, "'%1' is not an Id"},
    {m::value_no_record, "there is no record Id=%1 in the table %2"},
    {m::text_too_long, "the text has %1 characters, at most %2"},
    {m::value_refused_unnamed, "In the form: %1 - nothing was saved !"},
    {m::date_impossible_unnamed, "Impossible date '%1' in the form - nothing was saved !"},
    {m::time_impossible_unnamed, "Impossible time '%1' in the form - nothing was saved !"},
    {m::field_in_row, "%1, row %2"},
    {m::line_new, "New line"},
    {m::line_numbered, "Line %1"},
    {m::session_full, "The form was not taken: the session would hold %1 kB and holds at most %2 kB - nothing was saved !"},
    {m::file_not_saved, "Unable to save the file %1 !"},
    {m::files_not_saved, "Unable to save the files %1 !"},
    {m::file_not_written, "The file %1 was not saved !"},
    {m::file_not_read, "Unable to read the file %1 !"},
    {m::printout_not_made, "Unable to create the file wydruk.pdf !"},
    {m::printout_too_big, "The printout is too big to send: it has %1 bytes, and the server's reply holds less than %2 MB. It was not sent."},
    {m::export_missing, "The file %1 does not exist yet: make the export first."},
    {m::export_not_sent, "The file %1 cannot be sent."},
    {m::no_free_id_in_table, "No free Id left in the table %1 !"},
    {m::record_not_added, "Unable to add a record to the table %1 !"},
    {m::name_no_free_id, "The name was not added: the list has no free number (Id) left !"},
    {m::name_no_memory, "The name was not added: out of memory !"},
    {m::name_no_goods_table, "The name was not added: there is no goods table !"},
    {m::user_role_missing, "Choose the user's role !"},
    {m::user_firm_taken, "The firm %1 already has a user !"},
    {m::user_login_taken, "The login %1 is already taken !"},
    {m::password_not_saved, "Unable to save the password !"},
    {m::user_not_added, "Unable to add the user !"},
    {m::login_suspended, "Log-in suspended: the users file Users.dat could not be read whole. Restore the file from a backup and restart the program."},
    {m::login_wait, "Too many failed log-ins of user %1: try again in %2 s."},
    {m::login_busy, "Too many log-ins at the moment: try again in %1 s."},
    {m::login_name_busy, "Too many log-ins of user %1 at the moment: try again in %2 s."},
    {m::host_refused, "The program does not answer to the name %1. Open it by the computer's IP address or localhost, or add the name to the setting \"%2\"."},
    {m::setting_refused, "The setting \"%1\" was not saved: the value '%2' was refused"},
    {m::setting_out_of_range, "The setting \"%1\" was not saved: the value '%2' must be a number from %3 to %4"},
    {m::setting_out_of_range_or_off, "The setting \"%1\" was not saved: the value '%2' must be a number from %3 to %4 or 0 (never)"},
    {m::settings_not_saved, "The settings were not saved: unable to save the file ustawienia.txt !"},
    {m::settings_rest_saved, "The other settings were saved."},
    {m::backup_time_refused, "The backup time was not changed: '%1' is no time of the form hh:mm (00:00 - 23:59)"},
    {m::backup_path_refused, "The backup directory was not saved: %1"},
    {m::backup_path_none, "no backup directory"},
    {m::backup_path_unknown, "the backup directory '%1' cannot be determined"},
    {m::backup_path_inside, "the backup directory '%1' is the program's or the data's directory or a directory above it; choose another medium"},
    {m::backup_not_made, "The backup was not made."},
    {m::backup_failed, "The backup was not made: %1"},
    {m::backup_dir_not_made, "The backup was not made: unable to create the directory '%1'"},
    {m::backup_incomplete_one, "The backup in '%1' is incomplete: %2 file was not saved (%3)"},
    {m::backup_incomplete_many, "The backup in '%1' is incomplete: %2 files were not saved (%3)"},
    {m::labels_template_unreadable, "Unable to open the label template %1 !"},
    {m::labels_template_full, "The template %1 has no more labels, marked goods left out: %2"},
    {m::page_outdated_line, "The page was out of date: the line was not added, check the list and add it again !"},
    {m::line_gone, "Line %1 was removed meanwhile - nothing was saved, check the list !"},
    {m::goods_missing, "No goods Id=%1 in the database !"},
    {m::goods_not_number, "The goods were not saved: one of their number fields is not a number !"},
    {m::goods_no_free_id, "Unable to add the goods: no free Id left !"},
    {m::goods_no_vat, "The goods have no VAT rate: the net price was not recalculated !"},
    {m::goods_type_in_use, "The goods type %1 was not deleted: goods have it (%2) !\n"},
    {m::vat_rate_in_use, "The VAT rate %1 was not deleted: goods have it (%2) !\n"},
    {m::line_count_range, "the quantity must be a number from -%1 to %1"},
    {m::line_price_range, "the price is outside the range of amounts (at most %1)"},
    {m::line_value_range, "the line's value (price times quantity) is outside the range of amounts (at most %1)"},
    {m::line_refused, "%1: %2 - nothing was saved !"},
    {m::total_refused, "The document's total would be outside the range of amounts (at most %1) - nothing was saved !"},
    {m::document_foreign_form, "The form holds another document: open the document again, nothing was saved !"},
    {m::document_other_list, "This document belongs to another list: open it from its own list, nothing was changed !"},
    {m::document_number_taken, "The document numbered %1 is already saved: no second one was saved !"},
    {m::document_number_moved, "Number %1 was taken already: the document was saved as number %2."},
    {m::document_files_not_saved, "Unable to save the document's files !"},
    {m::document_not_saved, "The document was not saved !"},
    {m::document_not_started, "The document's form was never started (it has no number): begin with \"%1\", nothing was saved !"},
    {m::paid_not_number, "The amount paid is not a number, nothing was saved !"},
    {m::attachment_name_refused, "The file name '%1' is not allowed: give just the name of a file in the directory %2 !"},
    {m::attachment_too_big, "The file %1 is too big (more than %2 bytes), it was not read !"},
    {m::repair_code_not_found, "No repair order with this code was found !"},
    {m::repair_planned_before, "The order was planned before."},
    {m::repair_not_planned, "This order is not planned."},
    {m::repair_no_free_number, "No free order number left !"},
    {m::repair_no_such_id, "There is no repair with the number (Id) %1 !"},
    {m::repair_missing, "No repair Id=%1 in the database !"},
    {m::repair_missing_by_key, "Not in the database: Id_Naprawy=%1"},
    {m::firm_missing, "No contractor %1 in the database !"},
    {m::repair_foreign_form, "The order %1 was not saved: the form holds another order (%2). Open the order again !"},
    {m::repair_state_changed, "The state of the repair changed meanwhile from \"%1\" to \"%2\" - nothing was changed !"},
    {m::repair_kind_fixed_delete, "The repair kind %1 cannot be deleted !\n"},
    {m::repair_kind_fixed_rename, "The name of the repair kind %1 cannot be changed !\n"},
    {m::acceptance_no_equipment, "The repair was not accepted: there is no such equipment !"},
    {m::acceptance_not_stored, "The repair was not accepted: such a repair was accepted before or could not be saved !"},
    {m::acceptance_no_ids, "The repair was not accepted: the repair numbers (Id) ran out !"},
    {m::acceptance_not_open, "The repair was not accepted: the form is not open for an acceptance, begin with \"%1\"."},
    {m::acceptance_done, "This repair was accepted already (number %1). Begin the next one with \"%2\"."},
    {m::acceptance_pick_goods, "Choose %1 from the list or add a new one with the button \"%2\" !"},
    {m::annual_not_saved, "The repair's annual inspection was not saved !"},
    {m::owner_not_saved, "The owner was not saved !"},
    {m::equipment_not_written, "The equipment was not saved !"},
    {m::equipment_fields_not_saved, "The equipment's extra fields were not saved !"},
    {m::equipment_duplicate, "This equipment was saved already - no second one was created !"},
    {m::equipment_not_saved, "Unable to save the equipment !"},
    {m::equipment_foreign_form, "The form is about other equipment - open the equipment again, nothing was saved !"},
    {m::protocol_no_row_id, "No free row number left - nothing was added !"},
    {m::protocol_bad_count, "Wrong quantity - nothing was added !"},
    {m::protocol_not_saved, "Unable to save the protocol !"},
    {m::cycle_period_refused, "The cycle's period must be a number of days from 0 to 36500 - nothing was saved !"},
    {m::cycle_date_unreadable, "Unable to read the inspection date '%1' - the cycle is unchanged !"},
    {m::cycle_confirmed_meanwhile, "The inspection was confirmed meanwhile (last: %1) - nothing was changed !"},
    {m::card_missing, "There is no service card with the Id %1 !"},
    {m::card_foreign_form, "The form belongs to another service card than the open one - nothing was saved. Open the card again !"},
    {m::card_cost_not_number, "The extra cost is not a number - the card was not saved !"},
    {m::card_repair_missing, "There is no repair with the Id %1 - the card was not opened !"},
    {m::card_not_added, "Unable to add the service card !"},
    {m::plan_cost_not_number, "The planned cost is not a number - the plan was not saved !"},
    {m::plan_not_added, "Unable to add the plan !"},
    {m::trip_not_added, "Unable to add the trip !"},
    {m::trip_rate_refused, "The hourly rate in row %1 must be a whole number not below 0 - the row was not saved !"},
    {m::trip_km_not_number, "The trip in row %1 is not a number - the row was not saved !"},
    {m::cost_row_not_added, "Unable to add the cost to the table Serwisanci_koszty !"},
    {m::sort_ascending, "ascending"},
    {m::sort_descending, "descending"},
    {m::calendar_pick, "Click to pick a date from the calendar"},
    {m::inspection_date_empty, "Inspection date (empty: the planned date)"},
};

}  // namespace

// constinit requires both tables to be filled at compile time, so they hold their texts before any
// dynamic initializer runs, and msg can be called from one without an order problem.
constinit const MsgTable msgs_pl = make_msg_table(kPolish);
constinit const MsgTable msgs_en = make_msg_table(kEnglish);

// Looks up the raw text of id in one language's table, with no fallback and no conversion; msg
// builds on it.
const char* msg_of(int language, m::id id) {
  // A language number is a position in this array: 0 Polish, 1 English and so on up to 7 Russian,
  // with 6 the Spanish table that msg handles itself.
  static const MsgTable* const tables[] = {&msgs_pl, &msgs_en, &msgs_de, &msgs_cs,
                                           &msgs_fr, &msgs_it, &msgs_es, &msgs_ru};
  // A language or id outside the arrays gives nullptr instead of an index out of range; for
  // example language 8, or id m::count_.
  if (language < 0 || language >= static_cast<int>(std::size(tables)) || id < 0 || id >= m::count_) return nullptr;
  return (*tables[language])[id];
}

// Never returns nullptr: an id out of range gives "", a nullptr from msg_of falls back to Polish,
// and the Spanish texts come out converted.
const char* msg(m::id id) {
  if (id < 0 || id >= m::count_) return "";
  // The language is read on every call, so a change of UI language shows in the next message.
  const int language = oo_texts_get_lang();
  // Language 6 is msgs_es in msg_of's list. Its texts pass through latin1_to_win before use, and
  // the lambda runs only on the first Spanish call; C++ runs a local static's initializer once,
  // even when several threads reach it together.
  if (language == 6) {
    // The Spanish texts as the program's text, made once, all together.
    static const std::vector<std::string> spanish = [] {
      std::vector<std::string> t(m::count_);
      // All m::count_ texts are converted at once, so each later call is a single index into the
      // vector.
      for (int i = 0; i < m::count_; ++i) t[i] = latin1_to_win(msgs_es[i]);
      return t;
    }();
    // The vector is never changed after it is built, so the returned pointer stays valid for the
    // rest of the program.
    return spanish[id].c_str();
  }
  // Every other language goes through msg_of, including numbers outside its list, which come back
  // as nullptr.
  const char* text = msg_of(language, id);
  // Polish is the fallback for any nullptr from msg_of, so a caller always gets a text when id is
  // in range.
  return text ? text : msgs_pl[id];
}

// Fills the placeholders of msg(id): %1 takes the first argument, %2 the second, and so on up to
// %9. Example: m::login_wait in English with {"admin", "30"} gives "Too many failed log-ins of
// user admin: try again in 30 s.".
std::string msg(m::id id, std::initializer_list<std::string_view> args) {
  // msg(id) never returns nullptr, so the view is always valid; for a bad id it is empty, and so
  // is the result.
  const std::string_view text = msg(id);
  std::string out;
  // The 32 extra bytes are only a guess at the room the arguments need; a longer result grows the
  // string as usual.
  out.reserve(text.size() + 32);
  // Arguments are appended to out and never scanned again, so an argument that itself holds "%1"
  // comes out as it is.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // i + 1 < size keeps text[i + 1] inside the view; a "%" at the very end, or one followed by
    // anything but 1 to 9 (such as "%0"), is copied as an ordinary character.
    if (c == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
      // Digit '1' maps to index 0 and '9' to index 8; there are no two-digit placeholders, so
      // "%12" is the first argument followed by a literal "2".
      const std::size_t n = static_cast<std::size_t>(text[i + 1] - '1');
      // A placeholder with no matching argument disappears: "%3" with two arguments adds nothing.
      if (n < args.size()) out += args.begin()[n];
      // Steps over the digit; the loop's own ++i then moves past it.
      ++i;
      continue;
    }
    // Every other byte, non-ASCII ones included, is copied unchanged.
    out += c;
  }
  return out;
}

}  // namespace kal
