<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="nl_NL" sourcelanguage="en_US">
<context>
    <name>global</name>
    <message>
        <source>Today</source>
        <translation>Vandaag</translation>
    </message>
    <message>
        <source>April</source>
        <translation>April</translation>
    </message>
    <message>
        <source>August</source>
        <translation>Augustus</translation>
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
        <translation>Maart</translation>
    </message>
    <message>
        <source>May</source>
        <translation>Mei</translation>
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
        <translation>Zondag</translation>
    </message>
    <message>
        <source>Monday</source>
        <translation>Maandag</translation>
    </message>
    <message>
        <source>Tuesday</source>
        <translation>Dinsdag</translation>
    </message>
    <message>
        <source>Wednesday</source>
        <translation>Woensdag</translation>
    </message>
    <message>
        <source>Thursday</source>
        <translation>Donderdag</translation>
    </message>
    <message>
        <source>Keyword</source>
        <translation>Trefwoord</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>Date Range</source>
        <translation>Datumbereik</translation>
    </message>
    <message>
        <source>Customize</source>
        <translation>Aanpassen</translation>
    </message>
    <message>
        <source>Yesterday</source>
        <translation>Gisteren</translation>
    </message>
    <message>
        <source>Last Week</source>
        <translation>Vorige week</translation>
    </message>
    <message>
        <source>Last Month</source>
        <translation>Vorige maand</translation>
    </message>
    <message>
        <source>From</source>
        <translation>Van</translation>
    </message>
    <message>
        <source>To</source>
        <translation>Tot</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Zoeken</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Herstellen</translation>
    </message>
    <message>
        <source>No data </source>
        <translation>Geen gegevens </translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuleren</translation>
    </message>
    <message>
        <source>item(s)</source>
        <translation>item(s)</translation>
    </message>
    <message>
        <source>First Page</source>
        <translation>Eerste pagina</translation>
    </message>
    <message>
        <source>Previous %1 pages</source>
        <translation>Vorige %1 pagina&apos;s</translation>
    </message>
    <message>
        <source>Last Page</source>
        <translation>Laatste pagina</translation>
    </message>
    <message>
        <source>Next %1 pages</source>
        <translation>Volgende %1 pagina&apos;s</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>Laden...</translation>
    </message>
    <message>
        <source>Copy to</source>
        <translation>Kopiëren naar</translation>
    </message>
    <message>
        <source>Copying file</source>
        <translation>Bestand wordt gekopieerd</translation>
    </message>
    <message>
        <source>is less than</source>
        <translation>is kleiner dan</translation>
    </message>
    <message>
        <source>is greater than</source>
        <translation>is groter dan</translation>
    </message>
    <message>
        <source>equals</source>
        <translation>is gelijk aan</translation>
    </message>
    <message>
        <source>Any</source>
        <translation>Alle</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Map</translation>
    </message>
    <message>
        <source>Any folder</source>
        <translation>Elke map</translation>
    </message>
    <message>
        <source>Any file</source>
        <translation>Elk bestand</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Grootte</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Naam</translation>
    </message>
    <message>
        <source>Browse another backup task</source>
        <translation>Een andere back-uptaak bekijken</translation>
    </message>
    <message>
        <source>No folders found.</source>
        <translation>Geen mappen gevonden.</translation>
    </message>
    <message>
        <source>Symbolic link</source>
        <translation>Symbolische koppeling</translation>
    </message>
    <message>
        <source>Modified Date</source>
        <translation>Wijzigingsdatum</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Bestand</translation>
    </message>
    <message>
        <source>Failed to access the backup destination.</source>
        <translation>Geen toegang tot de back-upbestemming.</translation>
    </message>
    <message>
        <source>Operation failed.</source>
        <translation>Bewerking mislukt.</translation>
    </message>
    <message>
        <source>This action is not supported.</source>
        <translation>Deze actie wordt niet ondersteund.</translation>
    </message>
    <message>
        <source>The available disk space on this device is insufficient.</source>
        <translation>De beschikbare schijfruimte op dit apparaat is onvoldoende.</translation>
    </message>
    <message>
        <source>The folder does not exist.</source>
        <translation>De map bestaat niet.</translation>
    </message>
    <message>
        <source>File or directory does not exist.</source>
        <translation>Bestand of map bestaat niet.</translation>
    </message>
    <message>
        <source>The backup destination does not exist.</source>
        <translation>De back-upbestemming bestaat niet.</translation>
    </message>
    <message>
        <source>The backup destination is busy. Please try again later.</source>
        <translation>De back-upbestemming is bezet. Probeer het later opnieuw.</translation>
    </message>
    <message>
        <source>The specified folder does not exist on the backup destination.</source>
        <translation>De opgegeven map bestaat niet op de back-upbestemming.</translation>
    </message>
    <message>
        <source>Due to some previous erroneous operations, a rollback is required to protect your data. This operation will be performed automatically after the rollback.</source>
        <translation>Door eerdere foutieve bewerkingen is een terugdraaiactie nodig om uw gegevens te beschermen. Deze bewerking wordt na het terugdraaien automatisch uitgevoerd.</translation>
    </message>
    <message>
        <source>Cannot perform this operation because other operations are in process.</source>
        <translation>Deze bewerking kan niet worden uitgevoerd omdat er andere bewerkingen bezig zijn.</translation>
    </message>
    <message>
        <source>Checking stored data... Please try again later.</source>
        <translation>Opgeslagen gegevens worden gecontroleerd... Probeer het later opnieuw.</translation>
    </message>
    <message>
        <source>This task is temporarily unavailable. Please try again later.</source>
        <translation>Deze taak is tijdelijk niet beschikbaar. Probeer het later opnieuw.</translation>
    </message>
    <message>
        <source>Cannot perform this operation because a backup task is in progress.</source>
        <translation>Deze bewerking kan niet worden uitgevoerd omdat er een back-uptaak bezig is.</translation>
    </message>
    <message>
        <source>Cannot perform this operation because a restore task is in progress.</source>
        <translation>Deze bewerking kan niet worden uitgevoerd omdat er een hersteltaak bezig is.</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>Overslaan</translation>
    </message>
    <message>
        <source>Insufficient privileges to access some subfolders under the destination shared folder. Please contact the destination administrator for assistance.</source>
        <translation>Onvoldoende rechten voor sommige submappen van de gedeelde doelmap. Neem contact op met de beheerder van de bestemming.</translation>
    </message>
    <message>
        <source>Permission denied.</source>
        <translation>Toegang geweigerd.</translation>
    </message>
    <message>
        <source>Invalid password</source>
        <translation>Ongeldig wachtwoord</translation>
    </message>
    <message>
        <source>Value of parameter is invalid.</source>
        <translation>De waarde van de parameter is ongeldig.</translation>
    </message>
    <message>
        <source>Never</source>
        <translation>Nooit</translation>
    </message>
    <message>
        <source>Enter password</source>
        <translation>Voer het wachtwoord in</translation>
    </message>
    <message>
        <source>Copy to...</source>
        <translation>Kopiëren naar...</translation>
    </message>
    <message>
        <source>Shared Folder</source>
        <translation>Gedeelde map</translation>
    </message>
    <message>
        <source>This desktop tool helps you browse and retrieve different versions of backup data created by Tessera Backup. Click the button below and open the .bkpi file in your backup target to start browsing.</source>
        <translation>Met dit bureaubladprogramma bekijkt en herstelt u verschillende versies van back-upgegevens die met Tessera Backup zijn gemaakt. Klik op de knop hieronder en open het .bkpi-bestand in uw back-updoel om te beginnen.</translation>
    </message>
    <message>
        <source>Český</source>
        <translation>Český</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Toepassen</translation>
    </message>
    <message>
        <source>Shared folder corrupted</source>
        <translation>Gedeelde map beschadigd</translation>
    </message>
    <message>
        <source>Overwrite</source>
        <translation>Overschrijven</translation>
    </message>
    <message>
        <source>File type not supported.</source>
        <translation>Bestandstype wordt niet ondersteund.</translation>
    </message>
    <message>
        <source>繁體中文</source>
        <translation>繁體中文</translation>
    </message>
    <message>
        <source>No available backup versions.</source>
        <translation>Geen back-upversies beschikbaar.</translation>
    </message>
    <message>
        <source>Saturday</source>
        <translation>Zaterdag</translation>
    </message>
    <message>
        <source>Friday</source>
        <translation>Vrijdag</translation>
    </message>
    <message>
        <source>minutes</source>
        <translation>minuten</translation>
    </message>
    <message>
        <source>Stored data on the backup destination are corrupted.</source>
        <translation>De opgeslagen gegevens op de back-upbestemming zijn beschadigd.</translation>
    </message>
    <message>
        <source>简体中文</source>
        <translation>简体中文</translation>
    </message>
    <message>
        <source>The file/folder (%1) already exists.</source>
        <translation>Het bestand of de map (%1) bestaat al.</translation>
    </message>
    <message>
        <source>Please restart %1 to apply the new language settings.</source>
        <translation>Start %1 opnieuw om de nieuwe taalinstellingen toe te passen.</translation>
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
        <translation>Systeemstandaard</translation>
    </message>
    <message>
        <source>© %1 Ovrelle. All rights reserved.</source>
        <translation>© %1 Ovrelle. Alle rechten voorbehouden.</translation>
    </message>
    <message>
        <source>File corrupted</source>
        <translation>Bestand beschadigd</translation>
    </message>
    <message>
        <source>Folder attributes corrupted</source>
        <translation>Mapkenmerken beschadigd</translation>
    </message>
    <message>
        <source>Partially copied the file/folder (%1).</source>
        <translation>Het bestand of de map (%1) is gedeeltelijk gekopieerd.</translation>
    </message>
    <message>
        <source>seconds</source>
        <translation>seconden</translation>
    </message>
    <message>
        <source>Log in to your Ovrelle Cumulo Account</source>
        <translation>Meld u aan bij uw Ovrelle Cumulo-account</translation>
    </message>
    <message>
        <source>Last backup</source>
        <translation>Laatste back-up</translation>
    </message>
    <message>
        <source>Logout</source>
        <translation>Afmelden</translation>
    </message>
    <message>
        <source>Browse / Restore Cumulo Backup</source>
        <translation>Cumulo-back-up bekijken / herstellen</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>Duur</translation>
    </message>
    <message>
        <source>Browse Local Backup</source>
        <translation>Lokale back-up bekijken</translation>
    </message>
    <message>
        <source>hours</source>
        <translation>uur</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Terug</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Volgende</translation>
    </message>
    <message>
        <source>Destination corrupted</source>
        <translation>Bestemming beschadigd</translation>
    </message>
    <message>
        <source>The server is under maintenance. Please try again later.</source>
        <translation>De server is in onderhoud. Probeer het later opnieuw.</translation>
    </message>
    <message>
        <source>No active subscription found. Please check your subscriptions.</source>
        <translation>Geen actief abonnement gevonden. Controleer uw abonnementen.</translation>
    </message>
    <message>
        <source>Target linked by another task</source>
        <translation>Doel gekoppeld aan een andere taak</translation>
    </message>
    <message>
        <source>Authentication failed. Please check your authentication credentials.</source>
        <translation>Verificatie mislukt. Controleer uw aanmeldgegevens.</translation>
    </message>
    <message>
        <source>Too many requests have been sent. Please try again later.</source>
        <translation>Er zijn te veel verzoeken verzonden. Probeer het later opnieuw.</translation>
    </message>
    <message>
        <source>No response from the destination server. Please check your network status and try again later.</source>
        <translation>Geen antwoord van de doelserver. Controleer uw netwerkstatus en probeer het later opnieuw.</translation>
    </message>
    <message>
        <source>No response from the destination server. Please check your network status, make sure the destination ports 443 and 8443 are available, and try again later.</source>
        <translation>Geen antwoord van de doelserver. Controleer uw netwerkstatus, zorg dat de doelpoorten 443 en 8443 beschikbaar zijn en probeer het later opnieuw.</translation>
    </message>
    <message>
        <source>Connection expired. Please sign in again.</source>
        <translation>Verbinding verlopen. Meld u opnieuw aan.</translation>
    </message>
    <message>
        <source>Select your backup task</source>
        <translation>Selecteer uw back-uptaak</translation>
    </message>
    <message>
        <source>Insufficient privileges to access this destination shared folder. Please contact the destination administrator for assistance.</source>
        <translation>Onvoldoende rechten voor deze gedeelde doelmap. Neem contact op met de beheerder van de bestemming.</translation>
    </message>
    <message>
        <source>The backup format of this target is not supported.</source>
        <translation>De back-upindeling van dit doel wordt niet ondersteund.</translation>
    </message>
    <message>
        <source>Some backup files are missing from the target folder.</source>
        <translation>Er ontbreken back-upbestanden in de doelmap.</translation>
    </message>
    <message>
        <source>The selected backup version does not exist.</source>
        <translation>De geselecteerde back-upversie bestaat niet.</translation>
    </message>
    <message>
        <source>Insufficient privileges to access this shared folder. Please contact the system administrator for assistance.</source>
        <translation>Onvoldoende rechten voor deze gedeelde map. Neem contact op met de systeembeheerder.</translation>
    </message>
    <message>
        <source>Timeout. Please try again.</source>
        <translation>Time-out. Probeer het opnieuw.</translation>
    </message>
    <message>
        <source>Want to know more about Ovrelle Cumulo service?</source>
        <translation>Meer weten over de dienst Ovrelle Cumulo?</translation>
    </message>
    <message>
        <source>Browser default</source>
        <translation>Browserstandaard</translation>
    </message>
    <message>
        <source>Local backup</source>
        <translation>Lokale back-up</translation>
    </message>
    <message>
        <source>Version incompatible. Please update Varnel to the latest version.</source>
        <translation>Versie niet compatibel. Werk Varnel bij naar de nieuwste versie.</translation>
    </message>
    <message>
        <source>Ovrelle Varnel</source>
        <translation>Ovrelle Varnel</translation>
    </message>
    <message>
        <source>Welcome To Ovrelle Varnel</source>
        <translation>Welkom bij Ovrelle Varnel</translation>
    </message>
    <message>
        <source>Terms of Service</source>
        <translation>Servicevoorwaarden</translation>
    </message>
    <message>
        <source>Privacy Statement</source>
        <translation>Privacyverklaring</translation>
    </message>
    <message>
        <source>Partially copied the file/folder (%1), error log is here(%2).</source>
        <translation>Het bestand of de map (%1) is gedeeltelijk gekopieerd, het foutenlogboek staat hier (%2).</translation>
    </message>
    <message>
        <source>Browse backup in Ovrelle Cumulo Storage</source>
        <translation>Back-up in Ovrelle Cumulo Storage bekijken</translation>
    </message>
    <message>
        <source>Cumulo Storage</source>
        <translation>Cumulo Storage</translation>
    </message>
    <message>
        <source>This desktop tool helps you browse and retrieve different versions of backup data created by Tessera Backup. Click the icon below to open the .bkpi file in your local disk or log in to Ovrelle Cumulo Storage and start browsing. For more details, please click the question mark at the upper right corner.</source>
        <translation>Met dit bureaubladprogramma bekijkt en herstelt u verschillende versies van back-upgegevens die met Tessera Backup zijn gemaakt. Klik op het pictogram hieronder om het .bkpi-bestand op uw lokale schijf te openen, of meld u aan bij Ovrelle Cumulo Storage om te beginnen. Klik voor meer informatie op het vraagteken rechtsboven.</translation>
    </message>
    <message>
        <source>Log file is missing or not writable. Can not provide more information.</source>
        <translation>Het logbestand ontbreekt of is niet beschrijfbaar. Meer informatie is niet beschikbaar.</translation>
    </message>
    <message>
        <source>Cannot copy this shared folder. You can only copy files/folders within this shared folder.</source>
        <translation>Deze gedeelde map kan niet worden gekopieerd. U kunt alleen bestanden en mappen binnen deze gedeelde map kopiëren.</translation>
    </message>
    <message>
        <source>Copied the file/folder (%1).</source>
        <translation>Het bestand of de map (%1) is gekopieerd.</translation>
    </message>
    <message>
        <source>Could not set the attributes of these folders:</source>
        <translation>De kenmerken van deze mappen konden niet worden ingesteld:</translation>
    </message>
    <message>
        <source>owner</source>
        <translation>eigenaar</translation>
    </message>
    <message>
        <source>permissions</source>
        <translation>machtigingen</translation>
    </message>
    <message>
        <source>times</source>
        <translation>tijden</translation>
    </message>
    <message>
        <source>The selected file or folder is not a backup target.</source>
        <translation>Het geselecteerde bestand of de geselecteerde map is geen back-updoel.</translation>
    </message>
    <message>
        <source>Browse and Retrieve Backup Files</source>
        <translation>Back-upbestanden bekijken en ophalen</translation>
    </message>
    <message>
        <source>Version: %1</source>
        <translation>Versie: %1</translation>
    </message>
</context>
</TS>
