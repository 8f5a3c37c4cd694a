<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="da_DK" sourcelanguage="en_US">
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
        <translation>December</translation>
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
        <translation>Marts</translation>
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
        <translation>Nøgleord</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>Date Range</source>
        <translation>Datointerval</translation>
    </message>
    <message>
        <source>Customize</source>
        <translation>Tilpas</translation>
    </message>
    <message>
        <source>Yesterday</source>
        <translation>I går</translation>
    </message>
    <message>
        <source>Last Week</source>
        <translation>Sidste uge</translation>
    </message>
    <message>
        <source>Last Month</source>
        <translation>Sidste måned</translation>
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
        <translation>Søg</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Nulstil</translation>
    </message>
    <message>
        <source>No data </source>
        <translation>Ingen data </translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuller</translation>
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
        <translation>Sidste side</translation>
    </message>
    <message>
        <source>Next %1 pages</source>
        <translation>Næste %1 sider</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>Indlæser...</translation>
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
        <translation>er mindre end</translation>
    </message>
    <message>
        <source>is greater than</source>
        <translation>er større end</translation>
    </message>
    <message>
        <source>equals</source>
        <translation>er lig med</translation>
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
        <translation>Gennemse en anden sikkerhedskopieringsopgave</translation>
    </message>
    <message>
        <source>No folders found.</source>
        <translation>Ingen mapper fundet.</translation>
    </message>
    <message>
        <source>Symbolic link</source>
        <translation>Symbolsk link</translation>
    </message>
    <message>
        <source>Modified Date</source>
        <translation>Ændringsdato</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Fil</translation>
    </message>
    <message>
        <source>Failed to access the backup destination.</source>
        <translation>Der kunne ikke opnås adgang til sikkerhedskopiens destination.</translation>
    </message>
    <message>
        <source>Operation failed.</source>
        <translation>Handlingen mislykkedes.</translation>
    </message>
    <message>
        <source>This action is not supported.</source>
        <translation>Denne handling understøttes ikke.</translation>
    </message>
    <message>
        <source>The available disk space on this device is insufficient.</source>
        <translation>Den ledige diskplads på denne enhed er utilstrækkelig.</translation>
    </message>
    <message>
        <source>The folder does not exist.</source>
        <translation>Mappen findes ikke.</translation>
    </message>
    <message>
        <source>File or directory does not exist.</source>
        <translation>Filen eller mappen findes ikke.</translation>
    </message>
    <message>
        <source>The backup destination does not exist.</source>
        <translation>Sikkerhedskopiens destination findes ikke.</translation>
    </message>
    <message>
        <source>The backup destination is busy. Please try again later.</source>
        <translation>Sikkerhedskopiens destination er optaget. Prøv igen senere.</translation>
    </message>
    <message>
        <source>The specified folder does not exist on the backup destination.</source>
        <translation>Den angivne mappe findes ikke på sikkerhedskopiens destination.</translation>
    </message>
    <message>
        <source>Due to some previous erroneous operations, a rollback is required to protect your data. This operation will be performed automatically after the rollback.</source>
        <translation>På grund af tidligere fejlagtige handlinger kræves en tilbagerulning for at beskytte dine data. Denne handling udføres automatisk efter tilbagerulningen.</translation>
    </message>
    <message>
        <source>Cannot perform this operation because other operations are in process.</source>
        <translation>Handlingen kan ikke udføres, fordi andre handlinger er i gang.</translation>
    </message>
    <message>
        <source>Checking stored data... Please try again later.</source>
        <translation>Kontrollerer gemte data... Prøv igen senere.</translation>
    </message>
    <message>
        <source>This task is temporarily unavailable. Please try again later.</source>
        <translation>Denne opgave er midlertidigt utilgængelig. Prøv igen senere.</translation>
    </message>
    <message>
        <source>Cannot perform this operation because a backup task is in progress.</source>
        <translation>Handlingen kan ikke udføres, fordi en sikkerhedskopieringsopgave er i gang.</translation>
    </message>
    <message>
        <source>Cannot perform this operation because a restore task is in progress.</source>
        <translation>Handlingen kan ikke udføres, fordi en gendannelsesopgave er i gang.</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>Spring over</translation>
    </message>
    <message>
        <source>Insufficient privileges to access some subfolders under the destination shared folder. Please contact the destination administrator for assistance.</source>
        <translation>Utilstrækkelige rettigheder til nogle undermapper i den delte destinationsmappe. Kontakt destinationens administrator for at få hjælp.</translation>
    </message>
    <message>
        <source>Permission denied.</source>
        <translation>Adgang nægtet.</translation>
    </message>
    <message>
        <source>Invalid password</source>
        <translation>Ugyldig adgangskode</translation>
    </message>
    <message>
        <source>Value of parameter is invalid.</source>
        <translation>Parameterens værdi er ugyldig.</translation>
    </message>
    <message>
        <source>Never</source>
        <translation>Aldrig</translation>
    </message>
    <message>
        <source>Enter password</source>
        <translation>Indtast adgangskode</translation>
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
        <translation>Med dette skrivebordsværktøj kan du gennemse og hente forskellige versioner af sikkerhedskopierede data, der er oprettet af Tessera Backup. Klik på knappen nedenfor, og åbn .bkpi-filen i dit sikkerhedskopimål for at begynde.</translation>
    </message>
    <message>
        <source>Český</source>
        <translation>Český</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Anvend</translation>
    </message>
    <message>
        <source>Shared folder corrupted</source>
        <translation>Delt mappe beskadiget</translation>
    </message>
    <message>
        <source>Overwrite</source>
        <translation>Overskriv</translation>
    </message>
    <message>
        <source>File type not supported.</source>
        <translation>Filtypen understøttes ikke.</translation>
    </message>
    <message>
        <source>繁體中文</source>
        <translation>繁體中文</translation>
    </message>
    <message>
        <source>No available backup versions.</source>
        <translation>Ingen tilgængelige versioner af sikkerhedskopien.</translation>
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
        <translation>De gemte data på sikkerhedskopiens destination er beskadigede.</translation>
    </message>
    <message>
        <source>简体中文</source>
        <translation>简体中文</translation>
    </message>
    <message>
        <source>The file/folder (%1) already exists.</source>
        <translation>Filen/mappen (%1) findes allerede.</translation>
    </message>
    <message>
        <source>Please restart %1 to apply the new language settings.</source>
        <translation>Genstart %1 for at anvende de nye sprogindstillinger.</translation>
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
        <translation>© %1 Ovrelle. Alle rettigheder forbeholdes.</translation>
    </message>
    <message>
        <source>File corrupted</source>
        <translation>Fil beskadiget</translation>
    </message>
    <message>
        <source>Folder attributes corrupted</source>
        <translation>Mappeattributter beskadiget</translation>
    </message>
    <message>
        <source>Partially copied the file/folder (%1).</source>
        <translation>Filen/mappen (%1) blev kun delvist kopieret.</translation>
    </message>
    <message>
        <source>seconds</source>
        <translation>sekunder</translation>
    </message>
    <message>
        <source>Log in to your Ovrelle Cumulo Account</source>
        <translation>Log ind på din Ovrelle Cumulo-konto</translation>
    </message>
    <message>
        <source>Last backup</source>
        <translation>Seneste sikkerhedskopiering</translation>
    </message>
    <message>
        <source>Logout</source>
        <translation>Log ud</translation>
    </message>
    <message>
        <source>Browse / Restore Cumulo Backup</source>
        <translation>Gennemse / gendan Cumulo-sikkerhedskopi</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>Varighed</translation>
    </message>
    <message>
        <source>Browse Local Backup</source>
        <translation>Gennemse lokal sikkerhedskopi</translation>
    </message>
    <message>
        <source>hours</source>
        <translation>timer</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Tilbage</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Næste</translation>
    </message>
    <message>
        <source>Destination corrupted</source>
        <translation>Destination beskadiget</translation>
    </message>
    <message>
        <source>The server is under maintenance. Please try again later.</source>
        <translation>Serveren er under vedligeholdelse. Prøv igen senere.</translation>
    </message>
    <message>
        <source>No active subscription found. Please check your subscriptions.</source>
        <translation>Der blev ikke fundet noget aktivt abonnement. Kontrollér dine abonnementer.</translation>
    </message>
    <message>
        <source>Target linked by another task</source>
        <translation>Målet er knyttet til en anden opgave</translation>
    </message>
    <message>
        <source>Authentication failed. Please check your authentication credentials.</source>
        <translation>Godkendelsen mislykkedes. Kontrollér dine loginoplysninger.</translation>
    </message>
    <message>
        <source>Too many requests have been sent. Please try again later.</source>
        <translation>Der er sendt for mange anmodninger. Prøv igen senere.</translation>
    </message>
    <message>
        <source>No response from the destination server. Please check your network status and try again later.</source>
        <translation>Intet svar fra destinationsserveren. Kontrollér din netværksstatus, og prøv igen senere.</translation>
    </message>
    <message>
        <source>No response from the destination server. Please check your network status, make sure the destination ports 443 and 8443 are available, and try again later.</source>
        <translation>Intet svar fra destinationsserveren. Kontrollér din netværksstatus, sørg for at destinationsportene 443 og 8443 er tilgængelige, og prøv igen senere.</translation>
    </message>
    <message>
        <source>Connection expired. Please sign in again.</source>
        <translation>Forbindelsen er udløbet. Log ind igen.</translation>
    </message>
    <message>
        <source>Select your backup task</source>
        <translation>Vælg din sikkerhedskopieringsopgave</translation>
    </message>
    <message>
        <source>Insufficient privileges to access this destination shared folder. Please contact the destination administrator for assistance.</source>
        <translation>Utilstrækkelige rettigheder til denne delte destinationsmappe. Kontakt destinationens administrator for at få hjælp.</translation>
    </message>
    <message>
        <source>The backup format of this target is not supported.</source>
        <translation>Sikkerhedskopiformatet for dette mål understøttes ikke.</translation>
    </message>
    <message>
        <source>Some backup files are missing from the target folder.</source>
        <translation>Nogle sikkerhedskopifiler mangler i målmappen.</translation>
    </message>
    <message>
        <source>The selected backup version does not exist.</source>
        <translation>Den valgte version af sikkerhedskopien findes ikke.</translation>
    </message>
    <message>
        <source>Insufficient privileges to access this shared folder. Please contact the system administrator for assistance.</source>
        <translation>Utilstrækkelige rettigheder til denne delte mappe. Kontakt systemadministratoren for at få hjælp.</translation>
    </message>
    <message>
        <source>Timeout. Please try again.</source>
        <translation>Tidsgrænsen blev overskredet. Prøv igen.</translation>
    </message>
    <message>
        <source>Want to know more about Ovrelle Cumulo service?</source>
        <translation>Vil du vide mere om tjenesten Ovrelle Cumulo?</translation>
    </message>
    <message>
        <source>Browser default</source>
        <translation>Browserens standard</translation>
    </message>
    <message>
        <source>Local backup</source>
        <translation>Lokal sikkerhedskopi</translation>
    </message>
    <message>
        <source>Version incompatible. Please update Varnel to the latest version.</source>
        <translation>Versionen er ikke kompatibel. Opdater Varnel til den nyeste version.</translation>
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
        <translation>Servicevilkår</translation>
    </message>
    <message>
        <source>Privacy Statement</source>
        <translation>Erklæring om beskyttelse af personlige oplysninger</translation>
    </message>
    <message>
        <source>Partially copied the file/folder (%1), error log is here(%2).</source>
        <translation>Filen/mappen (%1) blev kun delvist kopieret, fejlloggen findes her (%2).</translation>
    </message>
    <message>
        <source>Browse backup in Ovrelle Cumulo Storage</source>
        <translation>Gennemse sikkerhedskopi i Ovrelle Cumulo Storage</translation>
    </message>
    <message>
        <source>Cumulo Storage</source>
        <translation>Cumulo Storage</translation>
    </message>
    <message>
        <source>This desktop tool helps you browse and retrieve different versions of backup data created by Tessera Backup. Click the icon below to open the .bkpi file in your local disk or log in to Ovrelle Cumulo Storage and start browsing. For more details, please click the question mark at the upper right corner.</source>
        <translation>Med dette skrivebordsværktøj kan du gennemse og hente forskellige versioner af sikkerhedskopierede data, der er oprettet af Tessera Backup. Klik på ikonet nedenfor for at åbne .bkpi-filen på din lokale disk, eller log ind på Ovrelle Cumulo Storage for at begynde. Klik på spørgsmålstegnet i øverste højre hjørne for at få flere oplysninger.</translation>
    </message>
    <message>
        <source>Log file is missing or not writable. Can not provide more information.</source>
        <translation>Logfilen mangler eller er skrivebeskyttet. Der kan ikke gives flere oplysninger.</translation>
    </message>
    <message>
        <source>Cannot copy this shared folder. You can only copy files/folders within this shared folder.</source>
        <translation>Denne delte mappe kan ikke kopieres. Du kan kun kopiere filer/mapper i denne delte mappe.</translation>
    </message>
    <message>
        <source>Copied the file/folder (%1).</source>
        <translation>Filen/mappen (%1) blev kopieret.</translation>
    </message>
    <message>
        <source>Could not set the attributes of these folders:</source>
        <translation>Attributterne for disse mapper kunne ikke angives:</translation>
    </message>
    <message>
        <source>owner</source>
        <translation>ejer</translation>
    </message>
    <message>
        <source>permissions</source>
        <translation>tilladelser</translation>
    </message>
    <message>
        <source>times</source>
        <translation>tidspunkter</translation>
    </message>
    <message>
        <source>The selected file or folder is not a backup target.</source>
        <translation>Den valgte fil eller mappe er ikke et mål for sikkerhedskopiering.</translation>
    </message>
    <message>
        <source>Browse and Retrieve Backup Files</source>
        <translation>Gennemse og hent sikkerhedskopierede filer</translation>
    </message>
    <message>
        <source>Version: %1</source>
        <translation>Version: %1</translation>
    </message>
</context>
</TS>
