<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="cs_CZ" sourcelanguage="en_US">
<context>
    <name>global</name>
    <message>
        <source>Today</source>
        <translation>Dnes</translation>
    </message>
    <message>
        <source>April</source>
        <translation>Duben</translation>
    </message>
    <message>
        <source>August</source>
        <translation>Srpen</translation>
    </message>
    <message>
        <source>December</source>
        <translation>Prosinec</translation>
    </message>
    <message>
        <source>February</source>
        <translation>Únor</translation>
    </message>
    <message>
        <source>January</source>
        <translation>Leden</translation>
    </message>
    <message>
        <source>July</source>
        <translation>Červenec</translation>
    </message>
    <message>
        <source>June</source>
        <translation>Červen</translation>
    </message>
    <message>
        <source>March</source>
        <translation>Březen</translation>
    </message>
    <message>
        <source>May</source>
        <translation>Květen</translation>
    </message>
    <message>
        <source>November</source>
        <translation>Listopad</translation>
    </message>
    <message>
        <source>October</source>
        <translation>Říjen</translation>
    </message>
    <message>
        <source>September</source>
        <translation>Září</translation>
    </message>
    <message>
        <source>Sunday</source>
        <translation>Neděle</translation>
    </message>
    <message>
        <source>Monday</source>
        <translation>Pondělí</translation>
    </message>
    <message>
        <source>Tuesday</source>
        <translation>Úterý</translation>
    </message>
    <message>
        <source>Wednesday</source>
        <translation>Středa</translation>
    </message>
    <message>
        <source>Thursday</source>
        <translation>Čtvrtek</translation>
    </message>
    <message>
        <source>Keyword</source>
        <translation>Klíčové slovo</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Typ</translation>
    </message>
    <message>
        <source>Date Range</source>
        <translation>Rozsah dat</translation>
    </message>
    <message>
        <source>Customize</source>
        <translation>Přizpůsobit</translation>
    </message>
    <message>
        <source>Yesterday</source>
        <translation>Včera</translation>
    </message>
    <message>
        <source>Last Week</source>
        <translation>Minulý týden</translation>
    </message>
    <message>
        <source>Last Month</source>
        <translation>Minulý měsíc</translation>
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
        <translation>Hledat</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Obnovit výchozí</translation>
    </message>
    <message>
        <source>No data </source>
        <translation>Žádná data </translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Zrušit</translation>
    </message>
    <message>
        <source>item(s)</source>
        <translation>položek</translation>
    </message>
    <message>
        <source>First Page</source>
        <translation>První stránka</translation>
    </message>
    <message>
        <source>Previous %1 pages</source>
        <translation>Předchozích %1 stránek</translation>
    </message>
    <message>
        <source>Last Page</source>
        <translation>Poslední stránka</translation>
    </message>
    <message>
        <source>Next %1 pages</source>
        <translation>Dalších %1 stránek</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>Načítání...</translation>
    </message>
    <message>
        <source>Copy to</source>
        <translation>Kopírovat do</translation>
    </message>
    <message>
        <source>Copying file</source>
        <translation>Kopírování souboru</translation>
    </message>
    <message>
        <source>is less than</source>
        <translation>je menší než</translation>
    </message>
    <message>
        <source>is greater than</source>
        <translation>je větší než</translation>
    </message>
    <message>
        <source>equals</source>
        <translation>se rovná</translation>
    </message>
    <message>
        <source>Any</source>
        <translation>Libovolný</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Složka</translation>
    </message>
    <message>
        <source>Any folder</source>
        <translation>Libovolná složka</translation>
    </message>
    <message>
        <source>Any file</source>
        <translation>Libovolný soubor</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Velikost</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Název</translation>
    </message>
    <message>
        <source>Browse another backup task</source>
        <translation>Procházet jinou úlohu zálohování</translation>
    </message>
    <message>
        <source>No folders found.</source>
        <translation>Nebyly nalezeny žádné složky.</translation>
    </message>
    <message>
        <source>Symbolic link</source>
        <translation>Symbolický odkaz</translation>
    </message>
    <message>
        <source>Modified Date</source>
        <translation>Datum změny</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Soubor</translation>
    </message>
    <message>
        <source>Failed to access the backup destination.</source>
        <translation>Nelze získat přístup k cíli zálohy.</translation>
    </message>
    <message>
        <source>Operation failed.</source>
        <translation>Operace se nezdařila.</translation>
    </message>
    <message>
        <source>This action is not supported.</source>
        <translation>Tato akce není podporována.</translation>
    </message>
    <message>
        <source>The available disk space on this device is insufficient.</source>
        <translation>Na tomto zařízení není dostatek volného místa na disku.</translation>
    </message>
    <message>
        <source>The folder does not exist.</source>
        <translation>Složka neexistuje.</translation>
    </message>
    <message>
        <source>File or directory does not exist.</source>
        <translation>Soubor nebo adresář neexistuje.</translation>
    </message>
    <message>
        <source>The backup destination does not exist.</source>
        <translation>Cíl zálohy neexistuje.</translation>
    </message>
    <message>
        <source>The backup destination is busy. Please try again later.</source>
        <translation>Cíl zálohy je zaneprázdněn. Zkuste to prosím později.</translation>
    </message>
    <message>
        <source>The specified folder does not exist on the backup destination.</source>
        <translation>Zadaná složka v cíli zálohy neexistuje.</translation>
    </message>
    <message>
        <source>Due to some previous erroneous operations, a rollback is required to protect your data. This operation will be performed automatically after the rollback.</source>
        <translation>Kvůli předchozím chybným operacím je k ochraně vašich dat nutné vrácení zpět. Tato operace bude provedena automaticky po vrácení zpět.</translation>
    </message>
    <message>
        <source>Cannot perform this operation because other operations are in process.</source>
        <translation>Tuto operaci nelze provést, protože probíhají jiné operace.</translation>
    </message>
    <message>
        <source>Checking stored data... Please try again later.</source>
        <translation>Kontrola uložených dat... Zkuste to prosím později.</translation>
    </message>
    <message>
        <source>This task is temporarily unavailable. Please try again later.</source>
        <translation>Tato úloha je dočasně nedostupná. Zkuste to prosím později.</translation>
    </message>
    <message>
        <source>Cannot perform this operation because a backup task is in progress.</source>
        <translation>Tuto operaci nelze provést, protože probíhá úloha zálohování.</translation>
    </message>
    <message>
        <source>Cannot perform this operation because a restore task is in progress.</source>
        <translation>Tuto operaci nelze provést, protože probíhá úloha obnovení.</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>Přeskočit</translation>
    </message>
    <message>
        <source>Insufficient privileges to access some subfolders under the destination shared folder. Please contact the destination administrator for assistance.</source>
        <translation>Nedostatečná oprávnění pro přístup k některým podsložkám cílové sdílené složky. Obraťte se na správce cíle.</translation>
    </message>
    <message>
        <source>Permission denied.</source>
        <translation>Přístup odepřen.</translation>
    </message>
    <message>
        <source>Invalid password</source>
        <translation>Neplatné heslo</translation>
    </message>
    <message>
        <source>Value of parameter is invalid.</source>
        <translation>Hodnota parametru je neplatná.</translation>
    </message>
    <message>
        <source>Never</source>
        <translation>Nikdy</translation>
    </message>
    <message>
        <source>Enter password</source>
        <translation>Zadejte heslo</translation>
    </message>
    <message>
        <source>Copy to...</source>
        <translation>Kopírovat do...</translation>
    </message>
    <message>
        <source>Shared Folder</source>
        <translation>Sdílená složka</translation>
    </message>
    <message>
        <source>This desktop tool helps you browse and retrieve different versions of backup data created by Tessera Backup. Click the button below and open the .bkpi file in your backup target to start browsing.</source>
        <translation>Tento nástroj vám pomůže procházet a obnovovat různé verze zálohovaných dat vytvořených aplikací Tessera Backup. Klikněte na tlačítko níže a otevřete soubor .bkpi v cíli zálohy, abyste mohli začít procházet.</translation>
    </message>
    <message>
        <source>Český</source>
        <translation>Český</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Použít</translation>
    </message>
    <message>
        <source>Shared folder corrupted</source>
        <translation>Sdílená složka je poškozená</translation>
    </message>
    <message>
        <source>Overwrite</source>
        <translation>Přepsat</translation>
    </message>
    <message>
        <source>File type not supported.</source>
        <translation>Typ souboru není podporován.</translation>
    </message>
    <message>
        <source>繁體中文</source>
        <translation>繁體中文</translation>
    </message>
    <message>
        <source>No available backup versions.</source>
        <translation>Nejsou k dispozici žádné verze zálohy.</translation>
    </message>
    <message>
        <source>Saturday</source>
        <translation>Sobota</translation>
    </message>
    <message>
        <source>Friday</source>
        <translation>Pátek</translation>
    </message>
    <message>
        <source>minutes</source>
        <translation>minut</translation>
    </message>
    <message>
        <source>Stored data on the backup destination are corrupted.</source>
        <translation>Data uložená v cíli zálohy jsou poškozená.</translation>
    </message>
    <message>
        <source>简体中文</source>
        <translation>简体中文</translation>
    </message>
    <message>
        <source>The file/folder (%1) already exists.</source>
        <translation>Soubor/složka (%1) již existuje.</translation>
    </message>
    <message>
        <source>Please restart %1 to apply the new language settings.</source>
        <translation>Restartujte %1, aby se použilo nové nastavení jazyka.</translation>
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
        <translation>Výchozí nastavení systému</translation>
    </message>
    <message>
        <source>© %1 Ovrelle. All rights reserved.</source>
        <translation>© %1 Ovrelle. Všechna práva vyhrazena.</translation>
    </message>
    <message>
        <source>File corrupted</source>
        <translation>Soubor je poškozený</translation>
    </message>
    <message>
        <source>Folder attributes corrupted</source>
        <translation>Atributy složky jsou poškozené</translation>
    </message>
    <message>
        <source>Partially copied the file/folder (%1).</source>
        <translation>Soubor/složka (%1) byl zkopírován jen částečně.</translation>
    </message>
    <message>
        <source>seconds</source>
        <translation>sekund</translation>
    </message>
    <message>
        <source>Log in to your Ovrelle Cumulo Account</source>
        <translation>Přihlaste se ke svému účtu Ovrelle Cumulo</translation>
    </message>
    <message>
        <source>Last backup</source>
        <translation>Poslední záloha</translation>
    </message>
    <message>
        <source>Logout</source>
        <translation>Odhlásit</translation>
    </message>
    <message>
        <source>Browse / Restore Cumulo Backup</source>
        <translation>Procházet / obnovit zálohu Cumulo</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>Doba trvání</translation>
    </message>
    <message>
        <source>Browse Local Backup</source>
        <translation>Procházet místní zálohu</translation>
    </message>
    <message>
        <source>hours</source>
        <translation>hodin</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Zpět</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Další</translation>
    </message>
    <message>
        <source>Destination corrupted</source>
        <translation>Cíl je poškozený</translation>
    </message>
    <message>
        <source>The server is under maintenance. Please try again later.</source>
        <translation>Server je v údržbě. Zkuste to prosím později.</translation>
    </message>
    <message>
        <source>No active subscription found. Please check your subscriptions.</source>
        <translation>Nebylo nalezeno žádné aktivní předplatné. Zkontrolujte svá předplatná.</translation>
    </message>
    <message>
        <source>Target linked by another task</source>
        <translation>Cíl je propojen s jinou úlohou</translation>
    </message>
    <message>
        <source>Authentication failed. Please check your authentication credentials.</source>
        <translation>Ověření se nezdařilo. Zkontrolujte své přihlašovací údaje.</translation>
    </message>
    <message>
        <source>Too many requests have been sent. Please try again later.</source>
        <translation>Bylo odesláno příliš mnoho požadavků. Zkuste to prosím později.</translation>
    </message>
    <message>
        <source>No response from the destination server. Please check your network status and try again later.</source>
        <translation>Cílový server neodpovídá. Zkontrolujte stav sítě a zkuste to prosím později.</translation>
    </message>
    <message>
        <source>No response from the destination server. Please check your network status, make sure the destination ports 443 and 8443 are available, and try again later.</source>
        <translation>Cílový server neodpovídá. Zkontrolujte stav sítě, ujistěte se, že jsou dostupné cílové porty 443 a 8443, a zkuste to prosím později.</translation>
    </message>
    <message>
        <source>Connection expired. Please sign in again.</source>
        <translation>Platnost připojení vypršela. Přihlaste se znovu.</translation>
    </message>
    <message>
        <source>Select your backup task</source>
        <translation>Vyberte úlohu zálohování</translation>
    </message>
    <message>
        <source>Insufficient privileges to access this destination shared folder. Please contact the destination administrator for assistance.</source>
        <translation>Nedostatečná oprávnění pro přístup k této cílové sdílené složce. Obraťte se na správce cíle.</translation>
    </message>
    <message>
        <source>The backup format of this target is not supported.</source>
        <translation>Formát zálohy tohoto cíle není podporován.</translation>
    </message>
    <message>
        <source>Some backup files are missing from the target folder.</source>
        <translation>V cílové složce chybí některé soubory zálohy.</translation>
    </message>
    <message>
        <source>The selected backup version does not exist.</source>
        <translation>Vybraná verze zálohy neexistuje.</translation>
    </message>
    <message>
        <source>Insufficient privileges to access this shared folder. Please contact the system administrator for assistance.</source>
        <translation>Nedostatečná oprávnění pro přístup k této sdílené složce. Obraťte se na správce systému.</translation>
    </message>
    <message>
        <source>Timeout. Please try again.</source>
        <translation>Časový limit vypršel. Zkuste to znovu.</translation>
    </message>
    <message>
        <source>Want to know more about Ovrelle Cumulo service?</source>
        <translation>Chcete se dozvědět více o službě Ovrelle Cumulo?</translation>
    </message>
    <message>
        <source>Browser default</source>
        <translation>Výchozí nastavení prohlížeče</translation>
    </message>
    <message>
        <source>Local backup</source>
        <translation>Místní záloha</translation>
    </message>
    <message>
        <source>Version incompatible. Please update Varnel to the latest version.</source>
        <translation>Nekompatibilní verze. Aktualizujte Varnel na nejnovější verzi.</translation>
    </message>
    <message>
        <source>Ovrelle Varnel</source>
        <translation>Ovrelle Varnel</translation>
    </message>
    <message>
        <source>Welcome To Ovrelle Varnel</source>
        <translation>Vítejte v Ovrelle Varnel</translation>
    </message>
    <message>
        <source>Terms of Service</source>
        <translation>Podmínky služby</translation>
    </message>
    <message>
        <source>Privacy Statement</source>
        <translation>Prohlášení o ochraně osobních údajů</translation>
    </message>
    <message>
        <source>Partially copied the file/folder (%1), error log is here(%2).</source>
        <translation>Soubor/složka (%1) byl zkopírován jen částečně, protokol chyb je zde (%2).</translation>
    </message>
    <message>
        <source>Browse backup in Ovrelle Cumulo Storage</source>
        <translation>Procházet zálohu v Ovrelle Cumulo Storage</translation>
    </message>
    <message>
        <source>Cumulo Storage</source>
        <translation>Cumulo Storage</translation>
    </message>
    <message>
        <source>This desktop tool helps you browse and retrieve different versions of backup data created by Tessera Backup. Click the icon below to open the .bkpi file in your local disk or log in to Ovrelle Cumulo Storage and start browsing. For more details, please click the question mark at the upper right corner.</source>
        <translation>Tento nástroj vám pomůže procházet a obnovovat různé verze zálohovaných dat vytvořených aplikací Tessera Backup. Klikněte na ikonu níže a otevřete soubor .bkpi na místním disku, nebo se přihlaste k Ovrelle Cumulo Storage a začněte procházet. Další podrobnosti získáte kliknutím na otazník v pravém horním rohu.</translation>
    </message>
    <message>
        <source>Log file is missing or not writable. Can not provide more information.</source>
        <translation>Soubor protokolu chybí nebo do něj nelze zapisovat. Další informace nelze poskytnout.</translation>
    </message>
    <message>
        <source>Cannot copy this shared folder. You can only copy files/folders within this shared folder.</source>
        <translation>Tuto sdílenou složku nelze zkopírovat. Můžete kopírovat pouze soubory a složky v této sdílené složce.</translation>
    </message>
    <message>
        <source>Copied the file/folder (%1).</source>
        <translation>Soubor/složka (%1) byl zkopírován.</translation>
    </message>
    <message>
        <source>Could not set the attributes of these folders:</source>
        <translation>U těchto složek nelze nastavit atributy:</translation>
    </message>
    <message>
        <source>owner</source>
        <translation>vlastník</translation>
    </message>
    <message>
        <source>permissions</source>
        <translation>oprávnění</translation>
    </message>
    <message>
        <source>times</source>
        <translation>časy</translation>
    </message>
    <message>
        <source>The selected file or folder is not a backup target.</source>
        <translation>Vybraný soubor nebo složka není cílem zálohy.</translation>
    </message>
    <message>
        <source>Browse and Retrieve Backup Files</source>
        <translation>Procházení a obnovení zálohovaných souborů</translation>
    </message>
    <message>
        <source>Version: %1</source>
        <translation>Verze: %1</translation>
    </message>
</context>
</TS>
