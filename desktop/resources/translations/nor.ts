<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="nb_NO" sourcelanguage="en_US">
<context>
    <name>global</name>
    <message>
        <source>Today</source>
        <translation>I dag</translation>
    </message>
    <message>
        <source>April</source>
        <translation>April</translation>
    </message>
    <message>
        <source>August</source>
        <translation>August</translation>
    </message>
    <message>
        <source>December</source>
        <translation>Desember</translation>
    </message>
    <message>
        <source>February</source>
        <translation>Februar</translation>
    </message>
    <message>
        <source>January</source>
        <translation>Januar</translation>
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
        <translation>Mai</translation>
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
        <translation>Søndag</translation>
    </message>
    <message>
        <source>Monday</source>
        <translation>Mandag</translation>
    </message>
    <message>
        <source>Tuesday</source>
        <translation>Tirsdag</translation>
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
        <translation>Nøkkelord</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>Date Range</source>
        <translation>Datoområde</translation>
    </message>
    <message>
        <source>Customize</source>
        <translation>Tilpass</translation>
    </message>
    <message>
        <source>Yesterday</source>
        <translation>I går</translation>
    </message>
    <message>
        <source>Last Week</source>
        <translation>Forrige uke</translation>
    </message>
    <message>
        <source>Last Month</source>
        <translation>Forrige måned</translation>
    </message>
    <message>
        <source>From</source>
        <translation>Fra</translation>
    </message>
    <message>
        <source>To</source>
        <translation>Til</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Søk</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Tilbakestill</translation>
    </message>
    <message>
        <source>No data </source>
        <translation>Ingen data </translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Avbryt</translation>
    </message>
    <message>
        <source>item(s)</source>
        <translation>element(er)</translation>
    </message>
    <message>
        <source>First Page</source>
        <translation>Første side</translation>
    </message>
    <message>
        <source>Previous %1 pages</source>
        <translation>Forrige %1 sider</translation>
    </message>
    <message>
        <source>Last Page</source>
        <translation>Siste side</translation>
    </message>
    <message>
        <source>Next %1 pages</source>
        <translation>Neste %1 sider</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>Laster inn...</translation>
    </message>
    <message>
        <source>Copy to</source>
        <translation>Kopier til</translation>
    </message>
    <message>
        <source>Copying file</source>
        <translation>Kopierer fil</translation>
    </message>
    <message>
        <source>is less than</source>
        <translation>er mindre enn</translation>
    </message>
    <message>
        <source>is greater than</source>
        <translation>er større enn</translation>
    </message>
    <message>
        <source>equals</source>
        <translation>er lik</translation>
    </message>
    <message>
        <source>Any</source>
        <translation>Alle</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Mappe</translation>
    </message>
    <message>
        <source>Any folder</source>
        <translation>Enhver mappe</translation>
    </message>
    <message>
        <source>Any file</source>
        <translation>Enhver fil</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Størrelse</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Navn</translation>
    </message>
    <message>
        <source>Browse another backup task</source>
        <translation>Bla gjennom en annen sikkerhetskopioppgave</translation>
    </message>
    <message>
        <source>No folders found.</source>
        <translation>Fant ingen mapper.</translation>
    </message>
    <message>
        <source>Symbolic link</source>
        <translation>Symbolsk lenke</translation>
    </message>
    <message>
        <source>Modified Date</source>
        <translation>Endringsdato</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Fil</translation>
    </message>
    <message>
        <source>Failed to access the backup destination.</source>
        <translation>Får ikke tilgang til målet for sikkerhetskopien.</translation>
    </message>
    <message>
        <source>Operation failed.</source>
        <translation>Operasjonen mislyktes.</translation>
    </message>
    <message>
        <source>This action is not supported.</source>
        <translation>Denne handlingen støttes ikke.</translation>
    </message>
    <message>
        <source>The available disk space on this device is insufficient.</source>
        <translation>Den ledige diskplassen på denne enheten er utilstrekkelig.</translation>
    </message>
    <message>
        <source>The folder does not exist.</source>
        <translation>Mappen finnes ikke.</translation>
    </message>
    <message>
        <source>File or directory does not exist.</source>
        <translation>Filen eller katalogen finnes ikke.</translation>
    </message>
    <message>
        <source>The backup destination does not exist.</source>
        <translation>Målet for sikkerhetskopien finnes ikke.</translation>
    </message>
    <message>
        <source>The backup destination is busy. Please try again later.</source>
        <translation>Målet for sikkerhetskopien er opptatt. Prøv igjen senere.</translation>
    </message>
    <message>
        <source>The specified folder does not exist on the backup destination.</source>
        <translation>Den angitte mappen finnes ikke på målet for sikkerhetskopien.</translation>
    </message>
    <message>
        <source>Due to some previous erroneous operations, a rollback is required to protect your data. This operation will be performed automatically after the rollback.</source>
        <translation>På grunn av tidligere feilaktige operasjoner kreves en tilbakerulling for å beskytte dataene dine. Denne operasjonen utføres automatisk etter tilbakerullingen.</translation>
    </message>
    <message>
        <source>Cannot perform this operation because other operations are in process.</source>
        <translation>Kan ikke utføre denne operasjonen fordi andre operasjoner pågår.</translation>
    </message>
    <message>
        <source>Checking stored data... Please try again later.</source>
        <translation>Kontrollerer lagrede data... Prøv igjen senere.</translation>
    </message>
    <message>
        <source>This task is temporarily unavailable. Please try again later.</source>
        <translation>Denne oppgaven er midlertidig utilgjengelig. Prøv igjen senere.</translation>
    </message>
    <message>
        <source>Cannot perform this operation because a backup task is in progress.</source>
        <translation>Kan ikke utføre denne operasjonen fordi en sikkerhetskopioppgave pågår.</translation>
    </message>
    <message>
        <source>Cannot perform this operation because a restore task is in progress.</source>
        <translation>Kan ikke utføre denne operasjonen fordi en gjenopprettingsoppgave pågår.</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>Hopp over</translation>
    </message>
    <message>
        <source>Insufficient privileges to access some subfolders under the destination shared folder. Please contact the destination administrator for assistance.</source>
        <translation>Utilstrekkelige rettigheter til noen undermapper i den delte målmappen. Kontakt administratoren for målet for å få hjelp.</translation>
    </message>
    <message>
        <source>Permission denied.</source>
        <translation>Tilgang nektet.</translation>
    </message>
    <message>
        <source>Invalid password</source>
        <translation>Ugyldig passord</translation>
    </message>
    <message>
        <source>Value of parameter is invalid.</source>
        <translation>Verdien til parameteren er ugyldig.</translation>
    </message>
    <message>
        <source>Never</source>
        <translation>Aldri</translation>
    </message>
    <message>
        <source>Enter password</source>
        <translation>Skriv inn passord</translation>
    </message>
    <message>
        <source>Copy to...</source>
        <translation>Kopier til...</translation>
    </message>
    <message>
        <source>Shared Folder</source>
        <translation>Delt mappe</translation>
    </message>
    <message>
        <source>This desktop tool helps you browse and retrieve different versions of backup data created by Tessera Backup. Click the button below and open the .bkpi file in your backup target to start browsing.</source>
        <translation>Med dette skrivebordsverktøyet kan du bla gjennom og hente ulike versjoner av sikkerhetskopierte data opprettet av Tessera Backup. Klikk på knappen nedenfor og åpne .bkpi-filen i sikkerhetskopimålet ditt for å begynne.</translation>
    </message>
    <message>
        <source>Český</source>
        <translation>Český</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Bruk</translation>
    </message>
    <message>
        <source>Shared folder corrupted</source>
        <translation>Delt mappe skadet</translation>
    </message>
    <message>
        <source>Overwrite</source>
        <translation>Overskriv</translation>
    </message>
    <message>
        <source>File type not supported.</source>
        <translation>Filtypen støttes ikke.</translation>
    </message>
    <message>
        <source>繁體中文</source>
        <translation>繁體中文</translation>
    </message>
    <message>
        <source>No available backup versions.</source>
        <translation>Ingen tilgjengelige versjoner av sikkerhetskopien.</translation>
    </message>
    <message>
        <source>Saturday</source>
        <translation>Lørdag</translation>
    </message>
    <message>
        <source>Friday</source>
        <translation>Fredag</translation>
    </message>
    <message>
        <source>minutes</source>
        <translation>minutter</translation>
    </message>
    <message>
        <source>Stored data on the backup destination are corrupted.</source>
        <translation>De lagrede dataene på målet for sikkerhetskopien er skadet.</translation>
    </message>
    <message>
        <source>简体中文</source>
        <translation>简体中文</translation>
    </message>
    <message>
        <source>The file/folder (%1) already exists.</source>
        <translation>Filen/mappen (%1) finnes allerede.</translation>
    </message>
    <message>
        <source>Please restart %1 to apply the new language settings.</source>
        <translation>Start %1 på nytt for å ta i bruk de nye språkinnstillingene.</translation>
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
        <translation>Systemstandard</translation>
    </message>
    <message>
        <source>© %1 Ovrelle. All rights reserved.</source>
        <translation>© %1 Ovrelle. Med enerett.</translation>
    </message>
    <message>
        <source>File corrupted</source>
        <translation>Filen er skadet</translation>
    </message>
    <message>
        <source>Folder attributes corrupted</source>
        <translation>Mappeattributter skadet</translation>
    </message>
    <message>
        <source>Partially copied the file/folder (%1).</source>
        <translation>Filen/mappen (%1) ble bare delvis kopiert.</translation>
    </message>
    <message>
        <source>seconds</source>
        <translation>sekunder</translation>
    </message>
    <message>
        <source>Log in to your Ovrelle Cumulo Account</source>
        <translation>Logg på Ovrelle Cumulo-kontoen din</translation>
    </message>
    <message>
        <source>Last backup</source>
        <translation>Siste sikkerhetskopi</translation>
    </message>
    <message>
        <source>Logout</source>
        <translation>Logg av</translation>
    </message>
    <message>
        <source>Browse / Restore Cumulo Backup</source>
        <translation>Bla gjennom / gjenopprett Cumulo-sikkerhetskopi</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>Varighet</translation>
    </message>
    <message>
        <source>Browse Local Backup</source>
        <translation>Bla gjennom lokal sikkerhetskopi</translation>
    </message>
    <message>
        <source>hours</source>
        <translation>timer</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Tilbake</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Neste</translation>
    </message>
    <message>
        <source>Destination corrupted</source>
        <translation>Målet er skadet</translation>
    </message>
    <message>
        <source>The server is under maintenance. Please try again later.</source>
        <translation>Serveren er under vedlikehold. Prøv igjen senere.</translation>
    </message>
    <message>
        <source>No active subscription found. Please check your subscriptions.</source>
        <translation>Fant ikke noe aktivt abonnement. Kontroller abonnementene dine.</translation>
    </message>
    <message>
        <source>Target linked by another task</source>
        <translation>Målet er koblet til en annen oppgave</translation>
    </message>
    <message>
        <source>Authentication failed. Please check your authentication credentials.</source>
        <translation>Autentiseringen mislyktes. Kontroller påloggingsopplysningene dine.</translation>
    </message>
    <message>
        <source>Too many requests have been sent. Please try again later.</source>
        <translation>For mange forespørsler er sendt. Prøv igjen senere.</translation>
    </message>
    <message>
        <source>No response from the destination server. Please check your network status and try again later.</source>
        <translation>Ingen respons fra målserveren. Kontroller nettverksstatusen og prøv igjen senere.</translation>
    </message>
    <message>
        <source>No response from the destination server. Please check your network status, make sure the destination ports 443 and 8443 are available, and try again later.</source>
        <translation>Ingen respons fra målserveren. Kontroller nettverksstatusen, sørg for at målportene 443 og 8443 er tilgjengelige, og prøv igjen senere.</translation>
    </message>
    <message>
        <source>Connection expired. Please sign in again.</source>
        <translation>Tilkoblingen er utløpt. Logg på igjen.</translation>
    </message>
    <message>
        <source>Select your backup task</source>
        <translation>Velg sikkerhetskopioppgaven din</translation>
    </message>
    <message>
        <source>Insufficient privileges to access this destination shared folder. Please contact the destination administrator for assistance.</source>
        <translation>Utilstrekkelige rettigheter til denne delte målmappen. Kontakt administratoren for målet for å få hjelp.</translation>
    </message>
    <message>
        <source>The backup format of this target is not supported.</source>
        <translation>Sikkerhetskopiformatet til dette målet støttes ikke.</translation>
    </message>
    <message>
        <source>Some backup files are missing from the target folder.</source>
        <translation>Noen sikkerhetskopifiler mangler i målmappen.</translation>
    </message>
    <message>
        <source>The selected backup version does not exist.</source>
        <translation>Den valgte versjonen av sikkerhetskopien finnes ikke.</translation>
    </message>
    <message>
        <source>Insufficient privileges to access this shared folder. Please contact the system administrator for assistance.</source>
        <translation>Utilstrekkelige rettigheter til denne delte mappen. Kontakt systemadministratoren for å få hjelp.</translation>
    </message>
    <message>
        <source>Timeout. Please try again.</source>
        <translation>Tidsavbrudd. Prøv igjen.</translation>
    </message>
    <message>
        <source>Want to know more about Ovrelle Cumulo service?</source>
        <translation>Vil du vite mer om tjenesten Ovrelle Cumulo?</translation>
    </message>
    <message>
        <source>Browser default</source>
        <translation>Nettleserens standard</translation>
    </message>
    <message>
        <source>Local backup</source>
        <translation>Lokal sikkerhetskopi</translation>
    </message>
    <message>
        <source>Version incompatible. Please update Varnel to the latest version.</source>
        <translation>Versjonen er ikke kompatibel. Oppdater Varnel til nyeste versjon.</translation>
    </message>
    <message>
        <source>Ovrelle Varnel</source>
        <translation>Ovrelle Varnel</translation>
    </message>
    <message>
        <source>Welcome To Ovrelle Varnel</source>
        <translation>Velkommen til Ovrelle Varnel</translation>
    </message>
    <message>
        <source>Terms of Service</source>
        <translation>Tjenestevilkår</translation>
    </message>
    <message>
        <source>Privacy Statement</source>
        <translation>Personvernerklæring</translation>
    </message>
    <message>
        <source>Partially copied the file/folder (%1), error log is here(%2).</source>
        <translation>Filen/mappen (%1) ble bare delvis kopiert, feilloggen finnes her (%2).</translation>
    </message>
    <message>
        <source>Browse backup in Ovrelle Cumulo Storage</source>
        <translation>Bla gjennom sikkerhetskopi i Ovrelle Cumulo Storage</translation>
    </message>
    <message>
        <source>Cumulo Storage</source>
        <translation>Cumulo Storage</translation>
    </message>
    <message>
        <source>This desktop tool helps you browse and retrieve different versions of backup data created by Tessera Backup. Click the icon below to open the .bkpi file in your local disk or log in to Ovrelle Cumulo Storage and start browsing. For more details, please click the question mark at the upper right corner.</source>
        <translation>Med dette skrivebordsverktøyet kan du bla gjennom og hente ulike versjoner av sikkerhetskopierte data opprettet av Tessera Backup. Klikk på ikonet nedenfor for å åpne .bkpi-filen på den lokale disken, eller logg på Ovrelle Cumulo Storage for å begynne. Klikk på spørsmålstegnet øverst til høyre for mer informasjon.</translation>
    </message>
    <message>
        <source>Log file is missing or not writable. Can not provide more information.</source>
        <translation>Loggfilen mangler eller er skrivebeskyttet. Kan ikke gi mer informasjon.</translation>
    </message>
    <message>
        <source>Cannot copy this shared folder. You can only copy files/folders within this shared folder.</source>
        <translation>Kan ikke kopiere denne delte mappen. Du kan bare kopiere filer/mapper i denne delte mappen.</translation>
    </message>
    <message>
        <source>Copied the file/folder (%1).</source>
        <translation>Filen/mappen (%1) ble kopiert.</translation>
    </message>
    <message>
        <source>Could not set the attributes of these folders:</source>
        <translation>Attributtene til disse mappene kunne ikke angis:</translation>
    </message>
    <message>
        <source>owner</source>
        <translation>eier</translation>
    </message>
    <message>
        <source>permissions</source>
        <translation>tillatelser</translation>
    </message>
    <message>
        <source>times</source>
        <translation>tidspunkter</translation>
    </message>
    <message>
        <source>The selected file or folder is not a backup target.</source>
        <translation>Den valgte filen eller mappen er ikke et mål for sikkerhetskopiering.</translation>
    </message>
    <message>
        <source>Browse and Retrieve Backup Files</source>
        <translation>Bla gjennom og hent sikkerhetskopierte filer</translation>
    </message>
    <message>
        <source>Version: %1</source>
        <translation>Versjon: %1</translation>
    </message>
</context>
</TS>
