<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en_US">
<context>
    <name>global</name>
    <message>
        <source>Today</source>
        <translation>Heute</translation>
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
        <translation>Dezember</translation>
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
        <translation>März</translation>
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
        <translation>Sonntag</translation>
    </message>
    <message>
        <source>Monday</source>
        <translation>Montag</translation>
    </message>
    <message>
        <source>Tuesday</source>
        <translation>Dienstag</translation>
    </message>
    <message>
        <source>Wednesday</source>
        <translation>Mittwoch</translation>
    </message>
    <message>
        <source>Thursday</source>
        <translation>Donnerstag</translation>
    </message>
    <message>
        <source>Keyword</source>
        <translation>Stichwort</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Typ</translation>
    </message>
    <message>
        <source>Date Range</source>
        <translation>Zeitraum</translation>
    </message>
    <message>
        <source>Customize</source>
        <translation>Anpassen</translation>
    </message>
    <message>
        <source>Yesterday</source>
        <translation>Gestern</translation>
    </message>
    <message>
        <source>Last Week</source>
        <translation>Letzte Woche</translation>
    </message>
    <message>
        <source>Last Month</source>
        <translation>Letzter Monat</translation>
    </message>
    <message>
        <source>From</source>
        <translation>Von</translation>
    </message>
    <message>
        <source>To</source>
        <translation>Bis</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Zurücksetzen</translation>
    </message>
    <message>
        <source>No data </source>
        <translation>Keine Daten </translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>item(s)</source>
        <translation>Element(e)</translation>
    </message>
    <message>
        <source>First Page</source>
        <translation>Erste Seite</translation>
    </message>
    <message>
        <source>Previous %1 pages</source>
        <translation>Vorherige %1 Seiten</translation>
    </message>
    <message>
        <source>Last Page</source>
        <translation>Letzte Seite</translation>
    </message>
    <message>
        <source>Next %1 pages</source>
        <translation>Nächste %1 Seiten</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>Wird geladen...</translation>
    </message>
    <message>
        <source>Copy to</source>
        <translation>Kopieren nach</translation>
    </message>
    <message>
        <source>Copying file</source>
        <translation>Datei wird kopiert</translation>
    </message>
    <message>
        <source>is less than</source>
        <translation>ist kleiner als</translation>
    </message>
    <message>
        <source>is greater than</source>
        <translation>ist größer als</translation>
    </message>
    <message>
        <source>equals</source>
        <translation>ist gleich</translation>
    </message>
    <message>
        <source>Any</source>
        <translation>Beliebig</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Ordner</translation>
    </message>
    <message>
        <source>Any folder</source>
        <translation>Beliebiger Ordner</translation>
    </message>
    <message>
        <source>Any file</source>
        <translation>Beliebige Datei</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Browse another backup task</source>
        <translation>Andere Sicherungsaufgabe durchsuchen</translation>
    </message>
    <message>
        <source>No folders found.</source>
        <translation>Keine Ordner gefunden.</translation>
    </message>
    <message>
        <source>Symbolic link</source>
        <translation>Symbolische Verknüpfung</translation>
    </message>
    <message>
        <source>Modified Date</source>
        <translation>Änderungsdatum</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Failed to access the backup destination.</source>
        <translation>Auf das Sicherungsziel kann nicht zugegriffen werden.</translation>
    </message>
    <message>
        <source>Operation failed.</source>
        <translation>Vorgang fehlgeschlagen.</translation>
    </message>
    <message>
        <source>This action is not supported.</source>
        <translation>Diese Aktion wird nicht unterstützt.</translation>
    </message>
    <message>
        <source>The available disk space on this device is insufficient.</source>
        <translation>Der verfügbare Speicherplatz auf diesem Gerät reicht nicht aus.</translation>
    </message>
    <message>
        <source>The folder does not exist.</source>
        <translation>Der Ordner existiert nicht.</translation>
    </message>
    <message>
        <source>File or directory does not exist.</source>
        <translation>Datei oder Verzeichnis existiert nicht.</translation>
    </message>
    <message>
        <source>The backup destination does not exist.</source>
        <translation>Das Sicherungsziel existiert nicht.</translation>
    </message>
    <message>
        <source>The backup destination is busy. Please try again later.</source>
        <translation>Das Sicherungsziel ist ausgelastet. Bitte versuchen Sie es später erneut.</translation>
    </message>
    <message>
        <source>The specified folder does not exist on the backup destination.</source>
        <translation>Der angegebene Ordner existiert nicht auf dem Sicherungsziel.</translation>
    </message>
    <message>
        <source>Due to some previous erroneous operations, a rollback is required to protect your data. This operation will be performed automatically after the rollback.</source>
        <translation>Wegen früherer fehlerhafter Vorgänge ist ein Rollback zum Schutz Ihrer Daten erforderlich. Dieser Vorgang wird nach dem Rollback automatisch ausgeführt.</translation>
    </message>
    <message>
        <source>Cannot perform this operation because other operations are in process.</source>
        <translation>Dieser Vorgang ist nicht möglich, da andere Vorgänge laufen.</translation>
    </message>
    <message>
        <source>Checking stored data... Please try again later.</source>
        <translation>Gespeicherte Daten werden geprüft... Bitte versuchen Sie es später erneut.</translation>
    </message>
    <message>
        <source>This task is temporarily unavailable. Please try again later.</source>
        <translation>Diese Aufgabe ist vorübergehend nicht verfügbar. Bitte versuchen Sie es später erneut.</translation>
    </message>
    <message>
        <source>Cannot perform this operation because a backup task is in progress.</source>
        <translation>Dieser Vorgang ist nicht möglich, da gerade eine Sicherungsaufgabe läuft.</translation>
    </message>
    <message>
        <source>Cannot perform this operation because a restore task is in progress.</source>
        <translation>Dieser Vorgang ist nicht möglich, da gerade eine Wiederherstellungsaufgabe läuft.</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>Überspringen</translation>
    </message>
    <message>
        <source>Insufficient privileges to access some subfolders under the destination shared folder. Please contact the destination administrator for assistance.</source>
        <translation>Unzureichende Berechtigungen für einige Unterordner des freigegebenen Zielordners. Bitte wenden Sie sich an den Administrator des Ziels.</translation>
    </message>
    <message>
        <source>Permission denied.</source>
        <translation>Zugriff verweigert.</translation>
    </message>
    <message>
        <source>Invalid password</source>
        <translation>Ungültiges Passwort</translation>
    </message>
    <message>
        <source>Value of parameter is invalid.</source>
        <translation>Der Wert des Parameters ist ungültig.</translation>
    </message>
    <message>
        <source>Enter password</source>
        <translation>Passwort eingeben</translation>
    </message>
    <message>
        <source>Copy to...</source>
        <translation>Kopieren nach...</translation>
    </message>
    <message>
        <source>Shared Folder</source>
        <translation>Freigegebener Ordner</translation>
    </message>
    <message>
        <source>This desktop tool helps you browse and retrieve different versions of backup data created by Tessera Backup. Click the button below and open the .bkpi file in your backup target to start browsing.</source>
        <translation>Mit diesem Desktop-Werkzeug durchsuchen Sie verschiedene Versionen der von Tessera Backup erstellten Sicherungsdaten und stellen sie wieder her. Klicken Sie auf die Schaltfläche unten und öffnen Sie die .bkpi-Datei in Ihrem Sicherungsziel, um mit dem Durchsuchen zu beginnen.</translation>
    </message>
    <message>
        <source>Český</source>
        <translation>Český</translation>
    </message>
    <message>
        <source>Overwrite</source>
        <translation>Überschreiben</translation>
    </message>
    <message>
        <source>File type not supported.</source>
        <translation>Dateityp wird nicht unterstützt.</translation>
    </message>
    <message>
        <source>繁體中文</source>
        <translation>繁體中文</translation>
    </message>
    <message>
        <source>No available backup versions.</source>
        <translation>Keine Sicherungsversionen verfügbar.</translation>
    </message>
    <message>
        <source>Saturday</source>
        <translation>Samstag</translation>
    </message>
    <message>
        <source>Friday</source>
        <translation>Freitag</translation>
    </message>
    <message>
        <source>Stored data on the backup destination are corrupted.</source>
        <translation>Die gespeicherten Daten auf dem Sicherungsziel sind beschädigt.</translation>
    </message>
    <message>
        <source>简体中文</source>
        <translation>简体中文</translation>
    </message>
    <message>
        <source>The file/folder (%1) already exists.</source>
        <translation>Die Datei bzw. der Ordner (%1) existiert bereits.</translation>
    </message>
    <message>
        <source>Please restart %1 to apply the new language settings.</source>
        <translation>Bitte starten Sie %1 neu, um die neuen Spracheinstellungen zu übernehmen.</translation>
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
        <translation>© %1 Ovrelle. Alle Rechte vorbehalten.</translation>
    </message>
    <message>
        <source>Partially copied the file/folder (%1).</source>
        <translation>Die Datei bzw. der Ordner (%1) wurde nur teilweise kopiert.</translation>
    </message>
    <message>
        <source>Log in to your Ovrelle Cumulo Account</source>
        <translation>Melden Sie sich bei Ihrem Ovrelle-Cumulo-Konto an</translation>
    </message>
    <message>
        <source>Logout</source>
        <translation>Abmelden</translation>
    </message>
    <message>
        <source>Browse / Restore Cumulo Backup</source>
        <translation>Cumulo-Sicherung durchsuchen / wiederherstellen</translation>
    </message>
    <message>
        <source>Browse Local Backup</source>
        <translation>Lokale Sicherung durchsuchen</translation>
    </message>
    <message>
        <source>The server is under maintenance. Please try again later.</source>
        <translation>Der Server wird gerade gewartet. Bitte versuchen Sie es später erneut.</translation>
    </message>
    <message>
        <source>No active subscription found. Please check your subscriptions.</source>
        <translation>Kein aktives Abonnement gefunden. Bitte prüfen Sie Ihre Abonnements.</translation>
    </message>
    <message>
        <source>Target linked by another task</source>
        <translation>Ziel ist mit einer anderen Aufgabe verknüpft</translation>
    </message>
    <message>
        <source>Authentication failed. Please check your authentication credentials.</source>
        <translation>Authentifizierung fehlgeschlagen. Bitte prüfen Sie Ihre Anmeldedaten.</translation>
    </message>
    <message>
        <source>Too many requests have been sent. Please try again later.</source>
        <translation>Es wurden zu viele Anfragen gesendet. Bitte versuchen Sie es später erneut.</translation>
    </message>
    <message>
        <source>No response from the destination server. Please check your network status and try again later.</source>
        <translation>Keine Antwort vom Zielserver. Bitte prüfen Sie Ihre Netzwerkverbindung und versuchen Sie es später erneut.</translation>
    </message>
    <message>
        <source>No response from the destination server. Please check your network status, make sure the destination ports 443 and 8443 are available, and try again later.</source>
        <translation>Keine Antwort vom Zielserver. Bitte prüfen Sie Ihre Netzwerkverbindung, stellen Sie sicher, dass die Zielports 443 und 8443 erreichbar sind, und versuchen Sie es später erneut.</translation>
    </message>
    <message>
        <source>Connection expired. Please sign in again.</source>
        <translation>Die Verbindung ist abgelaufen. Bitte melden Sie sich erneut an.</translation>
    </message>
    <message>
        <source>Select your backup task</source>
        <translation>Wählen Sie Ihre Sicherungsaufgabe</translation>
    </message>
    <message>
        <source>Insufficient privileges to access this destination shared folder. Please contact the destination administrator for assistance.</source>
        <translation>Unzureichende Berechtigungen für diesen freigegebenen Zielordner. Bitte wenden Sie sich an den Administrator des Ziels.</translation>
    </message>
    <message>
        <source>The backup format of this target is not supported.</source>
        <translation>Das Sicherungsformat dieses Ziels wird nicht unterstützt.</translation>
    </message>
    <message>
        <source>Some backup files are missing from the target folder.</source>
        <translation>Im Zielordner fehlen einige Sicherungsdateien.</translation>
    </message>
    <message>
        <source>The selected backup version does not exist.</source>
        <translation>Die ausgewählte Sicherungsversion existiert nicht.</translation>
    </message>
    <message>
        <source>Insufficient privileges to access this shared folder. Please contact the system administrator for assistance.</source>
        <translation>Unzureichende Berechtigungen für diesen freigegebenen Ordner. Bitte wenden Sie sich an den Systemadministrator.</translation>
    </message>
    <message>
        <source>Timeout. Please try again.</source>
        <translation>Zeitüberschreitung. Bitte versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>Want to know more about Ovrelle Cumulo service?</source>
        <translation>Möchten Sie mehr über den Dienst Ovrelle Cumulo erfahren?</translation>
    </message>
    <message>
        <source>Browser default</source>
        <translation>Browser-Standard</translation>
    </message>
    <message>
        <source>Local backup</source>
        <translation>Lokale Sicherung</translation>
    </message>
    <message>
        <source>Version incompatible. Please update Varnel to the latest version.</source>
        <translation>Version nicht kompatibel. Bitte aktualisieren Sie Varnel auf die neueste Version.</translation>
    </message>
    <message>
        <source>Ovrelle Varnel</source>
        <translation>Ovrelle Varnel</translation>
    </message>
    <message>
        <source>Welcome To Ovrelle Varnel</source>
        <translation>Willkommen bei Ovrelle Varnel</translation>
    </message>
    <message>
        <source>Terms of Service</source>
        <translation>Nutzungsbedingungen</translation>
    </message>
    <message>
        <source>Privacy Statement</source>
        <translation>Datenschutzerklärung</translation>
    </message>
    <message>
        <source>Partially copied the file/folder (%1), error log is here(%2).</source>
        <translation>Die Datei bzw. der Ordner (%1) wurde nur teilweise kopiert, das Fehlerprotokoll liegt hier (%2).</translation>
    </message>
    <message>
        <source>Browse backup in Ovrelle Cumulo Storage</source>
        <translation>Sicherung in Ovrelle Cumulo Storage durchsuchen</translation>
    </message>
    <message>
        <source>Cumulo Storage</source>
        <translation>Cumulo Storage</translation>
    </message>
    <message>
        <source>This desktop tool helps you browse and retrieve different versions of backup data created by Tessera Backup. Click the icon below to open the .bkpi file in your local disk or log in to Ovrelle Cumulo Storage and start browsing. For more details, please click the question mark at the upper right corner.</source>
        <translation>Mit diesem Desktop-Werkzeug durchsuchen Sie verschiedene Versionen der von Tessera Backup erstellten Sicherungsdaten und stellen sie wieder her. Klicken Sie auf das Symbol unten, um die .bkpi-Datei auf Ihrer lokalen Festplatte zu öffnen, oder melden Sie sich bei Ovrelle Cumulo Storage an und beginnen Sie mit dem Durchsuchen. Weitere Informationen erhalten Sie über das Fragezeichen oben rechts.</translation>
    </message>
    <message>
        <source>Log file is missing or not writable. Can not provide more information.</source>
        <translation>Die Protokolldatei fehlt oder ist nicht beschreibbar. Weitere Informationen sind nicht verfügbar.</translation>
    </message>
    <message>
        <source>Cannot copy this shared folder. You can only copy files/folders within this shared folder.</source>
        <translation>Dieser freigegebene Ordner kann nicht kopiert werden. Sie können nur Dateien und Ordner innerhalb dieses freigegebenen Ordners kopieren.</translation>
    </message>
    <message>
        <source>Copied the file/folder (%1).</source>
        <translation>Die Datei bzw. der Ordner (%1) wurde kopiert.</translation>
    </message>
    <message>
        <source>Could not set the attributes of these folders:</source>
        <translation>Die Attribute dieser Ordner konnten nicht gesetzt werden:</translation>
    </message>
    <message>
        <source>owner</source>
        <translation>Besitzer</translation>
    </message>
    <message>
        <source>permissions</source>
        <translation>Berechtigungen</translation>
    </message>
    <message>
        <source>times</source>
        <translation>Zeiten</translation>
    </message>
    <message>
        <source>The selected file or folder is not a backup target.</source>
        <translation>Die ausgewählte Datei oder der ausgewählte Ordner ist kein Sicherungsziel.</translation>
    </message>
    <message>
        <source>Browse and Retrieve Backup Files</source>
        <translation>Gesicherte Dateien durchsuchen und abrufen</translation>
    </message>
    <message>
        <source>Version: %1</source>
        <translation>Version: %1</translation>
    </message>
</context>
</TS>
