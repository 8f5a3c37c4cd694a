<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pl_PL" sourcelanguage="en_US">
<context>
    <name>global</name>
    <message>
        <source>Today</source>
        <translation>Dzisiaj</translation>
    </message>
    <message>
        <source>April</source>
        <translation>Kwiecień</translation>
    </message>
    <message>
        <source>August</source>
        <translation>Sierpień</translation>
    </message>
    <message>
        <source>December</source>
        <translation>Grudzień</translation>
    </message>
    <message>
        <source>February</source>
        <translation>Luty</translation>
    </message>
    <message>
        <source>January</source>
        <translation>Styczeń</translation>
    </message>
    <message>
        <source>July</source>
        <translation>Lipiec</translation>
    </message>
    <message>
        <source>June</source>
        <translation>Czerwiec</translation>
    </message>
    <message>
        <source>March</source>
        <translation>Marzec</translation>
    </message>
    <message>
        <source>May</source>
        <translation>Maj</translation>
    </message>
    <message>
        <source>November</source>
        <translation>Listopad</translation>
    </message>
    <message>
        <source>October</source>
        <translation>Październik</translation>
    </message>
    <message>
        <source>September</source>
        <translation>Wrzesień</translation>
    </message>
    <message>
        <source>Sunday</source>
        <translation>Niedziela</translation>
    </message>
    <message>
        <source>Monday</source>
        <translation>Poniedziałek</translation>
    </message>
    <message>
        <source>Tuesday</source>
        <translation>Wtorek</translation>
    </message>
    <message>
        <source>Wednesday</source>
        <translation>Środa</translation>
    </message>
    <message>
        <source>Thursday</source>
        <translation>Czwartek</translation>
    </message>
    <message>
        <source>Keyword</source>
        <translation>Słowo kluczowe</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Typ</translation>
    </message>
    <message>
        <source>Date Range</source>
        <translation>Zakres dat</translation>
    </message>
    <message>
        <source>Customize</source>
        <translation>Dostosuj</translation>
    </message>
    <message>
        <source>Yesterday</source>
        <translation>Wczoraj</translation>
    </message>
    <message>
        <source>Last Week</source>
        <translation>Zeszły tydzień</translation>
    </message>
    <message>
        <source>Last Month</source>
        <translation>Zeszły miesiąc</translation>
    </message>
    <message>
        <source>From</source>
        <translation>Od</translation>
    </message>
    <message>
        <source>To</source>
        <translation>Do</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Szukaj</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Resetuj</translation>
    </message>
    <message>
        <source>No data </source>
        <translation>Brak danych </translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Anuluj</translation>
    </message>
    <message>
        <source>item(s)</source>
        <translation>element(y)</translation>
    </message>
    <message>
        <source>First Page</source>
        <translation>Pierwsza strona</translation>
    </message>
    <message>
        <source>Previous %1 pages</source>
        <translation>Poprzednie %1 stron</translation>
    </message>
    <message>
        <source>Last Page</source>
        <translation>Ostatnia strona</translation>
    </message>
    <message>
        <source>Next %1 pages</source>
        <translation>Następne %1 stron</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>Wczytywanie...</translation>
    </message>
    <message>
        <source>Copy to</source>
        <translation>Kopiuj do</translation>
    </message>
    <message>
        <source>Copying file</source>
        <translation>Kopiowanie pliku</translation>
    </message>
    <message>
        <source>is less than</source>
        <translation>jest mniejszy niż</translation>
    </message>
    <message>
        <source>is greater than</source>
        <translation>jest większy niż</translation>
    </message>
    <message>
        <source>equals</source>
        <translation>jest równy</translation>
    </message>
    <message>
        <source>Any</source>
        <translation>Dowolny</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Folder</translation>
    </message>
    <message>
        <source>Any folder</source>
        <translation>Dowolny folder</translation>
    </message>
    <message>
        <source>Any file</source>
        <translation>Dowolny plik</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Rozmiar</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Nazwa</translation>
    </message>
    <message>
        <source>Browse another backup task</source>
        <translation>Przeglądaj inne zadanie kopii zapasowej</translation>
    </message>
    <message>
        <source>No folders found.</source>
        <translation>Nie znaleziono folderów.</translation>
    </message>
    <message>
        <source>Symbolic link</source>
        <translation>Dowiązanie symboliczne</translation>
    </message>
    <message>
        <source>Modified Date</source>
        <translation>Data modyfikacji</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Plik</translation>
    </message>
    <message>
        <source>Failed to access the backup destination.</source>
        <translation>Nie można uzyskać dostępu do miejsca docelowego kopii zapasowej.</translation>
    </message>
    <message>
        <source>Operation failed.</source>
        <translation>Operacja nie powiodła się.</translation>
    </message>
    <message>
        <source>This action is not supported.</source>
        <translation>Ta czynność nie jest obsługiwana.</translation>
    </message>
    <message>
        <source>The available disk space on this device is insufficient.</source>
        <translation>Ilość wolnego miejsca na dysku tego urządzenia jest niewystarczająca.</translation>
    </message>
    <message>
        <source>The folder does not exist.</source>
        <translation>Folder nie istnieje.</translation>
    </message>
    <message>
        <source>File or directory does not exist.</source>
        <translation>Plik lub katalog nie istnieje.</translation>
    </message>
    <message>
        <source>The backup destination does not exist.</source>
        <translation>Miejsce docelowe kopii zapasowej nie istnieje.</translation>
    </message>
    <message>
        <source>The backup destination is busy. Please try again later.</source>
        <translation>Miejsce docelowe kopii zapasowej jest zajęte. Spróbuj ponownie później.</translation>
    </message>
    <message>
        <source>The specified folder does not exist on the backup destination.</source>
        <translation>Wskazany folder nie istnieje w miejscu docelowym kopii zapasowej.</translation>
    </message>
    <message>
        <source>Due to some previous erroneous operations, a rollback is required to protect your data. This operation will be performed automatically after the rollback.</source>
        <translation>Z powodu wcześniejszych błędnych operacji konieczne jest wycofanie zmian w celu ochrony danych. Ta operacja zostanie wykonana automatycznie po wycofaniu.</translation>
    </message>
    <message>
        <source>Cannot perform this operation because other operations are in process.</source>
        <translation>Nie można wykonać tej operacji, ponieważ trwają inne operacje.</translation>
    </message>
    <message>
        <source>Checking stored data... Please try again later.</source>
        <translation>Sprawdzanie zapisanych danych... Spróbuj ponownie później.</translation>
    </message>
    <message>
        <source>This task is temporarily unavailable. Please try again later.</source>
        <translation>To zadanie jest tymczasowo niedostępne. Spróbuj ponownie później.</translation>
    </message>
    <message>
        <source>Cannot perform this operation because a backup task is in progress.</source>
        <translation>Nie można wykonać tej operacji, ponieważ trwa zadanie kopii zapasowej.</translation>
    </message>
    <message>
        <source>Cannot perform this operation because a restore task is in progress.</source>
        <translation>Nie można wykonać tej operacji, ponieważ trwa zadanie przywracania.</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>Pomiń</translation>
    </message>
    <message>
        <source>Insufficient privileges to access some subfolders under the destination shared folder. Please contact the destination administrator for assistance.</source>
        <translation>Niewystarczające uprawnienia do niektórych podfolderów docelowego folderu udostępnionego. Skontaktuj się z administratorem miejsca docelowego.</translation>
    </message>
    <message>
        <source>Permission denied.</source>
        <translation>Odmowa dostępu.</translation>
    </message>
    <message>
        <source>Invalid password</source>
        <translation>Nieprawidłowe hasło</translation>
    </message>
    <message>
        <source>Value of parameter is invalid.</source>
        <translation>Nieprawidłowa wartość parametru.</translation>
    </message>
    <message>
        <source>Never</source>
        <translation>Nigdy</translation>
    </message>
    <message>
        <source>Enter password</source>
        <translation>Wprowadź hasło</translation>
    </message>
    <message>
        <source>Copy to...</source>
        <translation>Kopiuj do...</translation>
    </message>
    <message>
        <source>Shared Folder</source>
        <translation>Folder udostępniony</translation>
    </message>
    <message>
        <source>This desktop tool helps you browse and retrieve different versions of backup data created by Tessera Backup. Click the button below and open the .bkpi file in your backup target to start browsing.</source>
        <translation>To narzędzie pozwala przeglądać i odzyskiwać różne wersje danych kopii zapasowych utworzonych przez Tessera Backup. Kliknij przycisk poniżej i otwórz plik .bkpi w miejscu docelowym kopii zapasowej, aby rozpocząć przeglądanie.</translation>
    </message>
    <message>
        <source>Český</source>
        <translation>Český</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Zastosuj</translation>
    </message>
    <message>
        <source>Shared folder corrupted</source>
        <translation>Folder udostępniony uszkodzony</translation>
    </message>
    <message>
        <source>Overwrite</source>
        <translation>Zastąp</translation>
    </message>
    <message>
        <source>File type not supported.</source>
        <translation>Nieobsługiwany typ pliku.</translation>
    </message>
    <message>
        <source>繁體中文</source>
        <translation>繁體中文</translation>
    </message>
    <message>
        <source>No available backup versions.</source>
        <translation>Brak dostępnych wersji kopii zapasowej.</translation>
    </message>
    <message>
        <source>Saturday</source>
        <translation>Sobota</translation>
    </message>
    <message>
        <source>Friday</source>
        <translation>Piątek</translation>
    </message>
    <message>
        <source>minutes</source>
        <translation>min</translation>
    </message>
    <message>
        <source>Stored data on the backup destination are corrupted.</source>
        <translation>Dane zapisane w miejscu docelowym kopii zapasowej są uszkodzone.</translation>
    </message>
    <message>
        <source>简体中文</source>
        <translation>简体中文</translation>
    </message>
    <message>
        <source>The file/folder (%1) already exists.</source>
        <translation>Plik/folder (%1) już istnieje.</translation>
    </message>
    <message>
        <source>Please restart %1 to apply the new language settings.</source>
        <translation>Uruchom ponownie %1, aby zastosować nowe ustawienia języka.</translation>
    </message>
    <message>
        <source>Dansk</source>
        <translation>Dansk</translation>
    </message>
    <message>
        <source>English</source>
        <translation>English</translation>
    </message>
    <message>
        <source>Magyar</source>
        <translation>Magyar</translation>
    </message>
    <message>
        <source>Italiano</source>
        <translation>Italiano</translation>
    </message>
    <message>
        <source>日本語</source>
        <translation>日本語</translation>
    </message>
    <message>
        <source>한국어</source>
        <translation>한국어</translation>
    </message>
    <message>
        <source>Nederlands</source>
        <translation>Nederlands</translation>
    </message>
    <message>
        <source>Norsk</source>
        <translation>Norsk</translation>
    </message>
    <message>
        <source>Polski</source>
        <translation>Polski</translation>
    </message>
    <message>
        <source>Português do Brasil</source>
        <translation>Português do Brasil</translation>
    </message>
    <message>
        <source>Português Europeu</source>
        <translation>Português Europeu</translation>
    </message>
    <message>
        <source>Русский</source>
        <translation>Русский</translation>
    </message>
    <message>
        <source>Svenska</source>
        <translation>Svenska</translation>
    </message>
    <message>
        <source>Deutsch</source>
        <translation>Deutsch</translation>
    </message>
    <message>
        <source>Français</source>
        <translation>Français</translation>
    </message>
    <message>
        <source>Español</source>
        <translation>Español</translation>
    </message>
    <message>
        <source>System default</source>
        <translation>Domyślny systemu</translation>
    </message>
    <message>
        <source>© %1 Ovrelle. All rights reserved.</source>
        <translation>© %1 Ovrelle. Wszelkie prawa zastrzeżone.</translation>
    </message>
    <message>
        <source>File corrupted</source>
        <translation>Plik uszkodzony</translation>
    </message>
    <message>
        <source>Folder attributes corrupted</source>
        <translation>Atrybuty folderu uszkodzone</translation>
    </message>
    <message>
        <source>Partially copied the file/folder (%1).</source>
        <translation>Plik/folder (%1) skopiowano częściowo.</translation>
    </message>
    <message>
        <source>seconds</source>
        <translation>s</translation>
    </message>
    <message>
        <source>Log in to your Ovrelle Cumulo Account</source>
        <translation>Zaloguj się do konta Ovrelle Cumulo</translation>
    </message>
    <message>
        <source>Last backup</source>
        <translation>Ostatnia kopia zapasowa</translation>
    </message>
    <message>
        <source>Logout</source>
        <translation>Wyloguj</translation>
    </message>
    <message>
        <source>Browse / Restore Cumulo Backup</source>
        <translation>Przeglądaj / przywróć kopię zapasową Cumulo</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>Czas trwania</translation>
    </message>
    <message>
        <source>Browse Local Backup</source>
        <translation>Przeglądaj lokalną kopię zapasową</translation>
    </message>
    <message>
        <source>hours</source>
        <translation>godz.</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Wstecz</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Dalej</translation>
    </message>
    <message>
        <source>Destination corrupted</source>
        <translation>Miejsce docelowe uszkodzone</translation>
    </message>
    <message>
        <source>The server is under maintenance. Please try again later.</source>
        <translation>Serwer jest w trakcie konserwacji. Spróbuj ponownie później.</translation>
    </message>
    <message>
        <source>No active subscription found. Please check your subscriptions.</source>
        <translation>Nie znaleziono aktywnej subskrypcji. Sprawdź swoje subskrypcje.</translation>
    </message>
    <message>
        <source>Target linked by another task</source>
        <translation>Cel powiązany z innym zadaniem</translation>
    </message>
    <message>
        <source>Authentication failed. Please check your authentication credentials.</source>
        <translation>Uwierzytelnianie nie powiodło się. Sprawdź dane logowania.</translation>
    </message>
    <message>
        <source>Too many requests have been sent. Please try again later.</source>
        <translation>Wysłano zbyt wiele żądań. Spróbuj ponownie później.</translation>
    </message>
    <message>
        <source>No response from the destination server. Please check your network status and try again later.</source>
        <translation>Brak odpowiedzi serwera docelowego. Sprawdź stan sieci i spróbuj ponownie później.</translation>
    </message>
    <message>
        <source>No response from the destination server. Please check your network status, make sure the destination ports 443 and 8443 are available, and try again later.</source>
        <translation>Brak odpowiedzi serwera docelowego. Sprawdź stan sieci, upewnij się, że porty docelowe 443 i 8443 są dostępne, i spróbuj ponownie później.</translation>
    </message>
    <message>
        <source>Connection expired. Please sign in again.</source>
        <translation>Połączenie wygasło. Zaloguj się ponownie.</translation>
    </message>
    <message>
        <source>Select your backup task</source>
        <translation>Wybierz zadanie kopii zapasowej</translation>
    </message>
    <message>
        <source>Insufficient privileges to access this destination shared folder. Please contact the destination administrator for assistance.</source>
        <translation>Niewystarczające uprawnienia do tego docelowego folderu udostępnionego. Skontaktuj się z administratorem miejsca docelowego.</translation>
    </message>
    <message>
        <source>The backup format of this target is not supported.</source>
        <translation>Format kopii zapasowej tego celu nie jest obsługiwany.</translation>
    </message>
    <message>
        <source>Some backup files are missing from the target folder.</source>
        <translation>W folderze docelowym brakuje niektórych plików kopii zapasowej.</translation>
    </message>
    <message>
        <source>The selected backup version does not exist.</source>
        <translation>Wybrana wersja kopii zapasowej nie istnieje.</translation>
    </message>
    <message>
        <source>Insufficient privileges to access this shared folder. Please contact the system administrator for assistance.</source>
        <translation>Niewystarczające uprawnienia do tego folderu udostępnionego. Skontaktuj się z administratorem systemu.</translation>
    </message>
    <message>
        <source>Timeout. Please try again.</source>
        <translation>Przekroczono limit czasu. Spróbuj ponownie.</translation>
    </message>
    <message>
        <source>Want to know more about Ovrelle Cumulo service?</source>
        <translation>Chcesz dowiedzieć się więcej o usłudze Ovrelle Cumulo?</translation>
    </message>
    <message>
        <source>Browser default</source>
        <translation>Domyślny przeglądarki</translation>
    </message>
    <message>
        <source>Local backup</source>
        <translation>Lokalna kopia zapasowa</translation>
    </message>
    <message>
        <source>Version incompatible. Please update Varnel to the latest version.</source>
        <translation>Niezgodna wersja. Zaktualizuj Varnel do najnowszej wersji.</translation>
    </message>
    <message>
        <source>Ovrelle Varnel</source>
        <translation>Ovrelle Varnel</translation>
    </message>
    <message>
        <source>Welcome To Ovrelle Varnel</source>
        <translation>Witamy w Ovrelle Varnel</translation>
    </message>
    <message>
        <source>Terms of Service</source>
        <translation>Warunki korzystania z usługi</translation>
    </message>
    <message>
        <source>Privacy Statement</source>
        <translation>Oświadczenie o ochronie prywatności</translation>
    </message>
    <message>
        <source>Partially copied the file/folder (%1), error log is here(%2).</source>
        <translation>Plik/folder (%1) skopiowano częściowo, dziennik błędów znajduje się tutaj (%2).</translation>
    </message>
    <message>
        <source>Browse backup in Ovrelle Cumulo Storage</source>
        <translation>Przeglądaj kopię zapasową w Ovrelle Cumulo Storage</translation>
    </message>
    <message>
        <source>Cumulo Storage</source>
        <translation>Cumulo Storage</translation>
    </message>
    <message>
        <source>This desktop tool helps you browse and retrieve different versions of backup data created by Tessera Backup. Click the icon below to open the .bkpi file in your local disk or log in to Ovrelle Cumulo Storage and start browsing. For more details, please click the question mark at the upper right corner.</source>
        <translation>To narzędzie pozwala przeglądać i odzyskiwać różne wersje danych kopii zapasowych utworzonych przez Tessera Backup. Kliknij ikonę poniżej, aby otworzyć plik .bkpi na dysku lokalnym, lub zaloguj się do Ovrelle Cumulo Storage, aby rozpocząć przeglądanie. Aby uzyskać więcej informacji, kliknij znak zapytania w prawym górnym rogu.</translation>
    </message>
    <message>
        <source>Log file is missing or not writable. Can not provide more information.</source>
        <translation>Brak pliku dziennika lub nie można do niego zapisywać. Nie można podać więcej informacji.</translation>
    </message>
    <message>
        <source>Cannot copy this shared folder. You can only copy files/folders within this shared folder.</source>
        <translation>Nie można skopiować tego folderu udostępnionego. Możesz kopiować tylko pliki/foldery znajdujące się w nim.</translation>
    </message>
    <message>
        <source>Copied the file/folder (%1).</source>
        <translation>Plik/folder (%1) skopiowano.</translation>
    </message>
    <message>
        <source>Could not set the attributes of these folders:</source>
        <translation>Nie można ustawić atrybutów tych folderów:</translation>
    </message>
    <message>
        <source>owner</source>
        <translation>właściciel</translation>
    </message>
    <message>
        <source>permissions</source>
        <translation>uprawnienia</translation>
    </message>
    <message>
        <source>times</source>
        <translation>czasy</translation>
    </message>
    <message>
        <source>The selected file or folder is not a backup target.</source>
        <translation>Wybrany plik lub folder nie jest celem kopii zapasowej.</translation>
    </message>
    <message>
        <source>Browse and Retrieve Backup Files</source>
        <translation>Przeglądanie i odzyskiwanie plików kopii zapasowej</translation>
    </message>
    <message>
        <source>Version: %1</source>
        <translation>Wersja: %1</translation>
    </message>
</context>
</TS>
