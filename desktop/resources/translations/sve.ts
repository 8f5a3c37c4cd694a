<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="sv_SE" sourcelanguage="en_US">
<context>
    <name>global</name>
    <message>
        <source>Today</source>
        <translation>Idag</translation>
    </message>
    <message>
        <source>April</source>
        <translation>April</translation>
    </message>
    <message>
        <source>August</source>
        <translation>Augusti</translation>
    </message>
    <message>
        <source>December</source>
        <translation>December</translation>
    </message>
    <message>
        <source>February</source>
        <translation>Februari</translation>
    </message>
    <message>
        <source>January</source>
        <translation>Januari</translation>
    </message>
    <message>
        <source>July</source>
        <translation>Juli</translation>
    </message>
    <message>
        <source>June</source>
        <translation>Juni</translation>
    </message>
    <message>
        <source>March</source>
        <translation>Mars</translation>
    </message>
    <message>
        <source>May</source>
        <translation>Maj</translation>
    </message>
    <message>
        <source>November</source>
        <translation>November</translation>
    </message>
    <message>
        <source>October</source>
        <translation>Oktober</translation>
    </message>
    <message>
        <source>September</source>
        <translation>September</translation>
    </message>
    <message>
        <source>Sunday</source>
        <translation>Söndag</translation>
    </message>
    <message>
        <source>Monday</source>
        <translation>Måndag</translation>
    </message>
    <message>
        <source>Tuesday</source>
        <translation>Tisdag</translation>
    </message>
    <message>
        <source>Wednesday</source>
        <translation>Onsdag</translation>
    </message>
    <message>
        <source>Thursday</source>
        <translation>Torsdag</translation>
    </message>
    <message>
        <source>Keyword</source>
        <translation>Nyckelord</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Typ</translation>
    </message>
    <message>
        <source>Date Range</source>
        <translation>Datumintervall</translation>
    </message>
    <message>
        <source>Customize</source>
        <translation>Anpassa</translation>
    </message>
    <message>
        <source>Yesterday</source>
        <translation>Igår</translation>
    </message>
    <message>
        <source>Last Week</source>
        <translation>Förra veckan</translation>
    </message>
    <message>
        <source>Last Month</source>
        <translation>Förra månaden</translation>
    </message>
    <message>
        <source>From</source>
        <translation>Från</translation>
    </message>
    <message>
        <source>To</source>
        <translation>Till</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Sök</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Återställ</translation>
    </message>
    <message>
        <source>No data </source>
        <translation>Inga data </translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Avbryt</translation>
    </message>
    <message>
        <source>item(s)</source>
        <translation>objekt</translation>
    </message>
    <message>
        <source>First Page</source>
        <translation>Första sidan</translation>
    </message>
    <message>
        <source>Previous %1 pages</source>
        <translation>Föregående %1 sidor</translation>
    </message>
    <message>
        <source>Last Page</source>
        <translation>Sista sidan</translation>
    </message>
    <message>
        <source>Next %1 pages</source>
        <translation>Nästa %1 sidor</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>Läser in...</translation>
    </message>
    <message>
        <source>Copy to</source>
        <translation>Kopiera till</translation>
    </message>
    <message>
        <source>Copying file</source>
        <translation>Kopierar fil</translation>
    </message>
    <message>
        <source>is less than</source>
        <translation>är mindre än</translation>
    </message>
    <message>
        <source>is greater than</source>
        <translation>är större än</translation>
    </message>
    <message>
        <source>equals</source>
        <translation>är lika med</translation>
    </message>
    <message>
        <source>Any</source>
        <translation>Alla</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Mapp</translation>
    </message>
    <message>
        <source>Any folder</source>
        <translation>Valfri mapp</translation>
    </message>
    <message>
        <source>Any file</source>
        <translation>Valfri fil</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Storlek</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Namn</translation>
    </message>
    <message>
        <source>Browse another backup task</source>
        <translation>Bläddra i en annan säkerhetskopieringsuppgift</translation>
    </message>
    <message>
        <source>No folders found.</source>
        <translation>Inga mappar hittades.</translation>
    </message>
    <message>
        <source>Symbolic link</source>
        <translation>Symbolisk länk</translation>
    </message>
    <message>
        <source>Modified Date</source>
        <translation>Ändringsdatum</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Fil</translation>
    </message>
    <message>
        <source>Failed to access the backup destination.</source>
        <translation>Det gick inte att komma åt säkerhetskopieringsmålet.</translation>
    </message>
    <message>
        <source>Operation failed.</source>
        <translation>Åtgärden misslyckades.</translation>
    </message>
    <message>
        <source>This action is not supported.</source>
        <translation>Den här åtgärden stöds inte.</translation>
    </message>
    <message>
        <source>The available disk space on this device is insufficient.</source>
        <translation>Det tillgängliga diskutrymmet på den här enheten räcker inte.</translation>
    </message>
    <message>
        <source>The folder does not exist.</source>
        <translation>Mappen finns inte.</translation>
    </message>
    <message>
        <source>File or directory does not exist.</source>
        <translation>Filen eller katalogen finns inte.</translation>
    </message>
    <message>
        <source>The backup destination does not exist.</source>
        <translation>Säkerhetskopieringsmålet finns inte.</translation>
    </message>
    <message>
        <source>The backup destination is busy. Please try again later.</source>
        <translation>Säkerhetskopieringsmålet är upptaget. Försök igen senare.</translation>
    </message>
    <message>
        <source>The specified folder does not exist on the backup destination.</source>
        <translation>Den angivna mappen finns inte på säkerhetskopieringsmålet.</translation>
    </message>
    <message>
        <source>Due to some previous erroneous operations, a rollback is required to protect your data. This operation will be performed automatically after the rollback.</source>
        <translation>På grund av tidigare felaktiga åtgärder krävs en återställning för att skydda dina data. Den här åtgärden utförs automatiskt efter återställningen.</translation>
    </message>
    <message>
        <source>Cannot perform this operation because other operations are in process.</source>
        <translation>Det går inte att utföra åtgärden eftersom andra åtgärder pågår.</translation>
    </message>
    <message>
        <source>Checking stored data... Please try again later.</source>
        <translation>Kontrollerar lagrade data... Försök igen senare.</translation>
    </message>
    <message>
        <source>This task is temporarily unavailable. Please try again later.</source>
        <translation>Den här uppgiften är tillfälligt otillgänglig. Försök igen senare.</translation>
    </message>
    <message>
        <source>Cannot perform this operation because a backup task is in progress.</source>
        <translation>Det går inte att utföra åtgärden eftersom en säkerhetskopieringsuppgift pågår.</translation>
    </message>
    <message>
        <source>Cannot perform this operation because a restore task is in progress.</source>
        <translation>Det går inte att utföra åtgärden eftersom en återställningsuppgift pågår.</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>Hoppa över</translation>
    </message>
    <message>
        <source>Insufficient privileges to access some subfolders under the destination shared folder. Please contact the destination administrator for assistance.</source>
        <translation>Otillräcklig behörighet för vissa undermappar i den delade målmappen. Kontakta administratören för målet.</translation>
    </message>
    <message>
        <source>Permission denied.</source>
        <translation>Åtkomst nekad.</translation>
    </message>
    <message>
        <source>Invalid password</source>
        <translation>Ogiltigt lösenord</translation>
    </message>
    <message>
        <source>Value of parameter is invalid.</source>
        <translation>Parameterns värde är ogiltigt.</translation>
    </message>
    <message>
        <source>Never</source>
        <translation>Aldrig</translation>
    </message>
    <message>
        <source>Enter password</source>
        <translation>Ange lösenord</translation>
    </message>
    <message>
        <source>Copy to...</source>
        <translation>Kopiera till...</translation>
    </message>
    <message>
        <source>Shared Folder</source>
        <translation>Delad mapp</translation>
    </message>
    <message>
        <source>This desktop tool helps you browse and retrieve different versions of backup data created by Tessera Backup. Click the button below and open the .bkpi file in your backup target to start browsing.</source>
        <translation>Med det här skrivbordsverktyget kan du bläddra i och hämta olika versioner av säkerhetskopierade data som skapats av Tessera Backup. Klicka på knappen nedan och öppna .bkpi-filen i ditt säkerhetskopieringsmål för att börja.</translation>
    </message>
    <message>
        <source>Český</source>
        <translation>Český</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Verkställ</translation>
    </message>
    <message>
        <source>Shared folder corrupted</source>
        <translation>Delad mapp skadad</translation>
    </message>
    <message>
        <source>Overwrite</source>
        <translation>Skriv över</translation>
    </message>
    <message>
        <source>File type not supported.</source>
        <translation>Filtypen stöds inte.</translation>
    </message>
    <message>
        <source>繁體中文</source>
        <translation>繁體中文</translation>
    </message>
    <message>
        <source>No available backup versions.</source>
        <translation>Inga tillgängliga versioner av säkerhetskopian.</translation>
    </message>
    <message>
        <source>Saturday</source>
        <translation>Lördag</translation>
    </message>
    <message>
        <source>Friday</source>
        <translation>Fredag</translation>
    </message>
    <message>
        <source>minutes</source>
        <translation>minuter</translation>
    </message>
    <message>
        <source>Stored data on the backup destination are corrupted.</source>
        <translation>Lagrade data på säkerhetskopieringsmålet är skadade.</translation>
    </message>
    <message>
        <source>简体中文</source>
        <translation>简体中文</translation>
    </message>
    <message>
        <source>The file/folder (%1) already exists.</source>
        <translation>Filen/mappen (%1) finns redan.</translation>
    </message>
    <message>
        <source>Please restart %1 to apply the new language settings.</source>
        <translation>Starta om %1 för att använda de nya språkinställningarna.</translation>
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
        <translation>Systemets standard</translation>
    </message>
    <message>
        <source>© %1 Ovrelle. All rights reserved.</source>
        <translation>© %1 Ovrelle. Med ensamrätt.</translation>
    </message>
    <message>
        <source>File corrupted</source>
        <translation>Filen är skadad</translation>
    </message>
    <message>
        <source>Folder attributes corrupted</source>
        <translation>Mappens attribut är skadade</translation>
    </message>
    <message>
        <source>Partially copied the file/folder (%1).</source>
        <translation>Filen/mappen (%1) kopierades delvis.</translation>
    </message>
    <message>
        <source>seconds</source>
        <translation>sekunder</translation>
    </message>
    <message>
        <source>Log in to your Ovrelle Cumulo Account</source>
        <translation>Logga in på ditt Ovrelle Cumulo-konto</translation>
    </message>
    <message>
        <source>Last backup</source>
        <translation>Senaste säkerhetskopiering</translation>
    </message>
    <message>
        <source>Logout</source>
        <translation>Logga ut</translation>
    </message>
    <message>
        <source>Browse / Restore Cumulo Backup</source>
        <translation>Bläddra i / återställ Cumulo-säkerhetskopia</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>Varaktighet</translation>
    </message>
    <message>
        <source>Browse Local Backup</source>
        <translation>Bläddra i lokal säkerhetskopia</translation>
    </message>
    <message>
        <source>hours</source>
        <translation>timmar</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Tillbaka</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Nästa</translation>
    </message>
    <message>
        <source>Destination corrupted</source>
        <translation>Målet är skadat</translation>
    </message>
    <message>
        <source>The server is under maintenance. Please try again later.</source>
        <translation>Servern genomgår underhåll. Försök igen senare.</translation>
    </message>
    <message>
        <source>No active subscription found. Please check your subscriptions.</source>
        <translation>Ingen aktiv prenumeration hittades. Kontrollera dina prenumerationer.</translation>
    </message>
    <message>
        <source>Target linked by another task</source>
        <translation>Målet är länkat till en annan uppgift</translation>
    </message>
    <message>
        <source>Authentication failed. Please check your authentication credentials.</source>
        <translation>Autentiseringen misslyckades. Kontrollera dina inloggningsuppgifter.</translation>
    </message>
    <message>
        <source>Too many requests have been sent. Please try again later.</source>
        <translation>För många förfrågningar har skickats. Försök igen senare.</translation>
    </message>
    <message>
        <source>No response from the destination server. Please check your network status and try again later.</source>
        <translation>Inget svar från målservern. Kontrollera nätverksstatus och försök igen senare.</translation>
    </message>
    <message>
        <source>No response from the destination server. Please check your network status, make sure the destination ports 443 and 8443 are available, and try again later.</source>
        <translation>Inget svar från målservern. Kontrollera nätverksstatus, se till att målportarna 443 och 8443 är tillgängliga och försök igen senare.</translation>
    </message>
    <message>
        <source>Connection expired. Please sign in again.</source>
        <translation>Anslutningen har gått ut. Logga in igen.</translation>
    </message>
    <message>
        <source>Select your backup task</source>
        <translation>Välj din säkerhetskopieringsuppgift</translation>
    </message>
    <message>
        <source>Insufficient privileges to access this destination shared folder. Please contact the destination administrator for assistance.</source>
        <translation>Otillräcklig behörighet för den här delade målmappen. Kontakta administratören för målet.</translation>
    </message>
    <message>
        <source>The backup format of this target is not supported.</source>
        <translation>Säkerhetskopieringsformatet för det här målet stöds inte.</translation>
    </message>
    <message>
        <source>Some backup files are missing from the target folder.</source>
        <translation>Vissa säkerhetskopieringsfiler saknas i målmappen.</translation>
    </message>
    <message>
        <source>The selected backup version does not exist.</source>
        <translation>Den valda versionen av säkerhetskopian finns inte.</translation>
    </message>
    <message>
        <source>Insufficient privileges to access this shared folder. Please contact the system administrator for assistance.</source>
        <translation>Otillräcklig behörighet för den här delade mappen. Kontakta systemadministratören.</translation>
    </message>
    <message>
        <source>Timeout. Please try again.</source>
        <translation>Tidsgränsen överskreds. Försök igen.</translation>
    </message>
    <message>
        <source>Want to know more about Ovrelle Cumulo service?</source>
        <translation>Vill du veta mer om tjänsten Ovrelle Cumulo?</translation>
    </message>
    <message>
        <source>Browser default</source>
        <translation>Webbläsarens standard</translation>
    </message>
    <message>
        <source>Local backup</source>
        <translation>Lokal säkerhetskopia</translation>
    </message>
    <message>
        <source>Version incompatible. Please update Varnel to the latest version.</source>
        <translation>Versionen är inte kompatibel. Uppdatera Varnel till den senaste versionen.</translation>
    </message>
    <message>
        <source>Ovrelle Varnel</source>
        <translation>Ovrelle Varnel</translation>
    </message>
    <message>
        <source>Welcome To Ovrelle Varnel</source>
        <translation>Välkommen till Ovrelle Varnel</translation>
    </message>
    <message>
        <source>Terms of Service</source>
        <translation>Användarvillkor</translation>
    </message>
    <message>
        <source>Privacy Statement</source>
        <translation>Sekretesspolicy</translation>
    </message>
    <message>
        <source>Partially copied the file/folder (%1), error log is here(%2).</source>
        <translation>Filen/mappen (%1) kopierades delvis, felloggen finns här (%2).</translation>
    </message>
    <message>
        <source>Browse backup in Ovrelle Cumulo Storage</source>
        <translation>Bläddra i säkerhetskopia i Ovrelle Cumulo Storage</translation>
    </message>
    <message>
        <source>Cumulo Storage</source>
        <translation>Cumulo Storage</translation>
    </message>
    <message>
        <source>This desktop tool helps you browse and retrieve different versions of backup data created by Tessera Backup. Click the icon below to open the .bkpi file in your local disk or log in to Ovrelle Cumulo Storage and start browsing. For more details, please click the question mark at the upper right corner.</source>
        <translation>Med det här skrivbordsverktyget kan du bläddra i och hämta olika versioner av säkerhetskopierade data som skapats av Tessera Backup. Klicka på ikonen nedan för att öppna .bkpi-filen på din lokala disk eller logga in på Ovrelle Cumulo Storage för att börja. Klicka på frågetecknet i övre högra hörnet för mer information.</translation>
    </message>
    <message>
        <source>Log file is missing or not writable. Can not provide more information.</source>
        <translation>Loggfilen saknas eller är skrivskyddad. Ingen mer information kan ges.</translation>
    </message>
    <message>
        <source>Cannot copy this shared folder. You can only copy files/folders within this shared folder.</source>
        <translation>Den här delade mappen kan inte kopieras. Du kan bara kopiera filer/mappar i den delade mappen.</translation>
    </message>
    <message>
        <source>Copied the file/folder (%1).</source>
        <translation>Filen/mappen (%1) kopierades.</translation>
    </message>
    <message>
        <source>Could not set the attributes of these folders:</source>
        <translation>Attributen för de här mapparna kunde inte anges:</translation>
    </message>
    <message>
        <source>owner</source>
        <translation>ägare</translation>
    </message>
    <message>
        <source>permissions</source>
        <translation>behörigheter</translation>
    </message>
    <message>
        <source>times</source>
        <translation>tider</translation>
    </message>
    <message>
        <source>The selected file or folder is not a backup target.</source>
        <translation>Den valda filen eller mappen är inte ett mål för säkerhetskopiering.</translation>
    </message>
    <message>
        <source>Browse and Retrieve Backup Files</source>
        <translation>Bläddra bland och hämta säkerhetskopierade filer</translation>
    </message>
    <message>
        <source>Version: %1</source>
        <translation>Version: %1</translation>
    </message>
</context>
</TS>
