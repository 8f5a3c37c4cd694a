<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it_IT" sourcelanguage="en_US">
<context>
    <name>global</name>
    <message>
        <source>Today</source>
        <translation>Oggi</translation>
    </message>
    <message>
        <source>April</source>
        <translation>Aprile</translation>
    </message>
    <message>
        <source>August</source>
        <translation>Agosto</translation>
    </message>
    <message>
        <source>December</source>
        <translation>Dicembre</translation>
    </message>
    <message>
        <source>February</source>
        <translation>Febbraio</translation>
    </message>
    <message>
        <source>January</source>
        <translation>Gennaio</translation>
    </message>
    <message>
        <source>July</source>
        <translation>Luglio</translation>
    </message>
    <message>
        <source>June</source>
        <translation>Giugno</translation>
    </message>
    <message>
        <source>March</source>
        <translation>Marzo</translation>
    </message>
    <message>
        <source>May</source>
        <translation>Maggio</translation>
    </message>
    <message>
        <source>November</source>
        <translation>Novembre</translation>
    </message>
    <message>
        <source>October</source>
        <translation>Ottobre</translation>
    </message>
    <message>
        <source>September</source>
        <translation>Settembre</translation>
    </message>
    <message>
        <source>Sunday</source>
        <translation>Domenica</translation>
    </message>
    <message>
        <source>Monday</source>
        <translation>Lunedì</translation>
    </message>
    <message>
        <source>Tuesday</source>
        <translation>Martedì</translation>
    </message>
    <message>
        <source>Wednesday</source>
        <translation>Mercoledì</translation>
    </message>
    <message>
        <source>Thursday</source>
        <translation>Giovedì</translation>
    </message>
    <message>
        <source>Keyword</source>
        <translation>Parola chiave</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Tipo</translation>
    </message>
    <message>
        <source>Date Range</source>
        <translation>Intervallo di date</translation>
    </message>
    <message>
        <source>Customize</source>
        <translation>Personalizza</translation>
    </message>
    <message>
        <source>Yesterday</source>
        <translation>Ieri</translation>
    </message>
    <message>
        <source>Last Week</source>
        <translation>Settimana scorsa</translation>
    </message>
    <message>
        <source>Last Month</source>
        <translation>Mese scorso</translation>
    </message>
    <message>
        <source>From</source>
        <translation>Da</translation>
    </message>
    <message>
        <source>To</source>
        <translation>A</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Cerca</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Reimposta</translation>
    </message>
    <message>
        <source>No data </source>
        <translation>Nessun dato </translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annulla</translation>
    </message>
    <message>
        <source>item(s)</source>
        <translation>elemento/i</translation>
    </message>
    <message>
        <source>First Page</source>
        <translation>Prima pagina</translation>
    </message>
    <message>
        <source>Previous %1 pages</source>
        <translation>%1 pagine precedenti</translation>
    </message>
    <message>
        <source>Last Page</source>
        <translation>Ultima pagina</translation>
    </message>
    <message>
        <source>Next %1 pages</source>
        <translation>%1 pagine successive</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>Caricamento...</translation>
    </message>
    <message>
        <source>Copy to</source>
        <translation>Copia in</translation>
    </message>
    <message>
        <source>Copying file</source>
        <translation>Copia del file in corso</translation>
    </message>
    <message>
        <source>is less than</source>
        <translation>è minore di</translation>
    </message>
    <message>
        <source>is greater than</source>
        <translation>è maggiore di</translation>
    </message>
    <message>
        <source>equals</source>
        <translation>è uguale a</translation>
    </message>
    <message>
        <source>Any</source>
        <translation>Qualsiasi</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Cartella</translation>
    </message>
    <message>
        <source>Any folder</source>
        <translation>Qualsiasi cartella</translation>
    </message>
    <message>
        <source>Any file</source>
        <translation>Qualsiasi file</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Dimensione</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Nome</translation>
    </message>
    <message>
        <source>Browse another backup task</source>
        <translation>Sfoglia un&apos;altra attività di backup</translation>
    </message>
    <message>
        <source>No folders found.</source>
        <translation>Nessuna cartella trovata.</translation>
    </message>
    <message>
        <source>Symbolic link</source>
        <translation>Collegamento simbolico</translation>
    </message>
    <message>
        <source>Modified Date</source>
        <translation>Data di modifica</translation>
    </message>
    <message>
        <source>File</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Failed to access the backup destination.</source>
        <translation>Impossibile accedere alla destinazione di backup.</translation>
    </message>
    <message>
        <source>Operation failed.</source>
        <translation>Operazione non riuscita.</translation>
    </message>
    <message>
        <source>This action is not supported.</source>
        <translation>Questa azione non è supportata.</translation>
    </message>
    <message>
        <source>The available disk space on this device is insufficient.</source>
        <translation>Lo spazio su disco disponibile su questo dispositivo è insufficiente.</translation>
    </message>
    <message>
        <source>The folder does not exist.</source>
        <translation>La cartella non esiste.</translation>
    </message>
    <message>
        <source>File or directory does not exist.</source>
        <translation>Il file o la directory non esiste.</translation>
    </message>
    <message>
        <source>The backup destination does not exist.</source>
        <translation>La destinazione di backup non esiste.</translation>
    </message>
    <message>
        <source>The backup destination is busy. Please try again later.</source>
        <translation>La destinazione di backup è occupata. Riprova più tardi.</translation>
    </message>
    <message>
        <source>The specified folder does not exist on the backup destination.</source>
        <translation>La cartella specificata non esiste nella destinazione di backup.</translation>
    </message>
    <message>
        <source>Due to some previous erroneous operations, a rollback is required to protect your data. This operation will be performed automatically after the rollback.</source>
        <translation>A causa di precedenti operazioni errate, è necessario un rollback per proteggere i dati. Questa operazione verrà eseguita automaticamente dopo il rollback.</translation>
    </message>
    <message>
        <source>Cannot perform this operation because other operations are in process.</source>
        <translation>Impossibile eseguire questa operazione perché sono in corso altre operazioni.</translation>
    </message>
    <message>
        <source>Checking stored data... Please try again later.</source>
        <translation>Verifica dei dati archiviati in corso... Riprova più tardi.</translation>
    </message>
    <message>
        <source>This task is temporarily unavailable. Please try again later.</source>
        <translation>Questa attività non è temporaneamente disponibile. Riprova più tardi.</translation>
    </message>
    <message>
        <source>Cannot perform this operation because a backup task is in progress.</source>
        <translation>Impossibile eseguire questa operazione perché è in corso un&apos;attività di backup.</translation>
    </message>
    <message>
        <source>Cannot perform this operation because a restore task is in progress.</source>
        <translation>Impossibile eseguire questa operazione perché è in corso un&apos;attività di ripristino.</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>Salta</translation>
    </message>
    <message>
        <source>Insufficient privileges to access some subfolders under the destination shared folder. Please contact the destination administrator for assistance.</source>
        <translation>Privilegi insufficienti per accedere ad alcune sottocartelle della cartella condivisa di destinazione. Contatta l&apos;amministratore della destinazione.</translation>
    </message>
    <message>
        <source>Permission denied.</source>
        <translation>Autorizzazione negata.</translation>
    </message>
    <message>
        <source>Invalid password</source>
        <translation>Password non valida</translation>
    </message>
    <message>
        <source>Value of parameter is invalid.</source>
        <translation>Il valore del parametro non è valido.</translation>
    </message>
    <message>
        <source>Never</source>
        <translation>Mai</translation>
    </message>
    <message>
        <source>Enter password</source>
        <translation>Inserisci la password</translation>
    </message>
    <message>
        <source>Copy to...</source>
        <translation>Copia in...</translation>
    </message>
    <message>
        <source>Shared Folder</source>
        <translation>Cartella condivisa</translation>
    </message>
    <message>
        <source>This desktop tool helps you browse and retrieve different versions of backup data created by Tessera Backup. Click the button below and open the .bkpi file in your backup target to start browsing.</source>
        <translation>Questo strumento desktop ti consente di sfogliare e recuperare diverse versioni dei dati di backup creati da Tessera Backup. Fai clic sul pulsante qui sotto e apri il file .bkpi nella destinazione di backup per iniziare.</translation>
    </message>
    <message>
        <source>Český</source>
        <translation>Český</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Applica</translation>
    </message>
    <message>
        <source>Shared folder corrupted</source>
        <translation>Cartella condivisa danneggiata</translation>
    </message>
    <message>
        <source>Overwrite</source>
        <translation>Sovrascrivi</translation>
    </message>
    <message>
        <source>File type not supported.</source>
        <translation>Tipo di file non supportato.</translation>
    </message>
    <message>
        <source>繁體中文</source>
        <translation>繁體中文</translation>
    </message>
    <message>
        <source>No available backup versions.</source>
        <translation>Nessuna versione di backup disponibile.</translation>
    </message>
    <message>
        <source>Saturday</source>
        <translation>Sabato</translation>
    </message>
    <message>
        <source>Friday</source>
        <translation>Venerdì</translation>
    </message>
    <message>
        <source>minutes</source>
        <translation>minuti</translation>
    </message>
    <message>
        <source>Stored data on the backup destination are corrupted.</source>
        <translation>I dati archiviati nella destinazione di backup sono danneggiati.</translation>
    </message>
    <message>
        <source>简体中文</source>
        <translation>简体中文</translation>
    </message>
    <message>
        <source>The file/folder (%1) already exists.</source>
        <translation>Il file o la cartella (%1) esiste già.</translation>
    </message>
    <message>
        <source>Please restart %1 to apply the new language settings.</source>
        <translation>Riavvia %1 per applicare le nuove impostazioni della lingua.</translation>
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
        <translation>Predefinita di sistema</translation>
    </message>
    <message>
        <source>© %1 Ovrelle. All rights reserved.</source>
        <translation>© %1 Ovrelle. Tutti i diritti riservati.</translation>
    </message>
    <message>
        <source>File corrupted</source>
        <translation>File danneggiato</translation>
    </message>
    <message>
        <source>Folder attributes corrupted</source>
        <translation>Attributi della cartella danneggiati</translation>
    </message>
    <message>
        <source>Partially copied the file/folder (%1).</source>
        <translation>Il file o la cartella (%1) è stato copiato solo in parte.</translation>
    </message>
    <message>
        <source>seconds</source>
        <translation>secondi</translation>
    </message>
    <message>
        <source>Log in to your Ovrelle Cumulo Account</source>
        <translation>Accedi al tuo account Ovrelle Cumulo</translation>
    </message>
    <message>
        <source>Last backup</source>
        <translation>Ultimo backup</translation>
    </message>
    <message>
        <source>Logout</source>
        <translation>Esci</translation>
    </message>
    <message>
        <source>Browse / Restore Cumulo Backup</source>
        <translation>Sfoglia / ripristina backup Cumulo</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>Durata</translation>
    </message>
    <message>
        <source>Browse Local Backup</source>
        <translation>Sfoglia backup locale</translation>
    </message>
    <message>
        <source>hours</source>
        <translation>ore</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Indietro</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Avanti</translation>
    </message>
    <message>
        <source>Destination corrupted</source>
        <translation>Destinazione danneggiata</translation>
    </message>
    <message>
        <source>The server is under maintenance. Please try again later.</source>
        <translation>Il server è in manutenzione. Riprova più tardi.</translation>
    </message>
    <message>
        <source>No active subscription found. Please check your subscriptions.</source>
        <translation>Nessun abbonamento attivo trovato. Controlla i tuoi abbonamenti.</translation>
    </message>
    <message>
        <source>Target linked by another task</source>
        <translation>Destinazione collegata a un&apos;altra attività</translation>
    </message>
    <message>
        <source>Authentication failed. Please check your authentication credentials.</source>
        <translation>Autenticazione non riuscita. Controlla le credenziali.</translation>
    </message>
    <message>
        <source>Too many requests have been sent. Please try again later.</source>
        <translation>Sono state inviate troppe richieste. Riprova più tardi.</translation>
    </message>
    <message>
        <source>No response from the destination server. Please check your network status and try again later.</source>
        <translation>Nessuna risposta dal server di destinazione. Controlla lo stato della rete e riprova più tardi.</translation>
    </message>
    <message>
        <source>No response from the destination server. Please check your network status, make sure the destination ports 443 and 8443 are available, and try again later.</source>
        <translation>Nessuna risposta dal server di destinazione. Controlla lo stato della rete, assicurati che le porte di destinazione 443 e 8443 siano disponibili e riprova più tardi.</translation>
    </message>
    <message>
        <source>Connection expired. Please sign in again.</source>
        <translation>Connessione scaduta. Accedi di nuovo.</translation>
    </message>
    <message>
        <source>Select your backup task</source>
        <translation>Seleziona l&apos;attività di backup</translation>
    </message>
    <message>
        <source>Insufficient privileges to access this destination shared folder. Please contact the destination administrator for assistance.</source>
        <translation>Privilegi insufficienti per accedere a questa cartella condivisa di destinazione. Contatta l&apos;amministratore della destinazione.</translation>
    </message>
    <message>
        <source>The backup format of this target is not supported.</source>
        <translation>Il formato di backup di questa destinazione non è supportato.</translation>
    </message>
    <message>
        <source>Some backup files are missing from the target folder.</source>
        <translation>Alcuni file di backup mancano nella cartella di destinazione.</translation>
    </message>
    <message>
        <source>The selected backup version does not exist.</source>
        <translation>La versione di backup selezionata non esiste.</translation>
    </message>
    <message>
        <source>Insufficient privileges to access this shared folder. Please contact the system administrator for assistance.</source>
        <translation>Privilegi insufficienti per accedere a questa cartella condivisa. Contatta l&apos;amministratore di sistema.</translation>
    </message>
    <message>
        <source>Timeout. Please try again.</source>
        <translation>Tempo scaduto. Riprova.</translation>
    </message>
    <message>
        <source>Want to know more about Ovrelle Cumulo service?</source>
        <translation>Vuoi saperne di più sul servizio Ovrelle Cumulo?</translation>
    </message>
    <message>
        <source>Browser default</source>
        <translation>Predefinita del browser</translation>
    </message>
    <message>
        <source>Local backup</source>
        <translation>Backup locale</translation>
    </message>
    <message>
        <source>Version incompatible. Please update Varnel to the latest version.</source>
        <translation>Versione non compatibile. Aggiorna Varnel all&apos;ultima versione.</translation>
    </message>
    <message>
        <source>Ovrelle Varnel</source>
        <translation>Ovrelle Varnel</translation>
    </message>
    <message>
        <source>Welcome To Ovrelle Varnel</source>
        <translation>Benvenuto in Ovrelle Varnel</translation>
    </message>
    <message>
        <source>Terms of Service</source>
        <translation>Termini di servizio</translation>
    </message>
    <message>
        <source>Privacy Statement</source>
        <translation>Informativa sulla privacy</translation>
    </message>
    <message>
        <source>Partially copied the file/folder (%1), error log is here(%2).</source>
        <translation>Il file o la cartella (%1) è stato copiato solo in parte; il registro degli errori si trova qui (%2).</translation>
    </message>
    <message>
        <source>Browse backup in Ovrelle Cumulo Storage</source>
        <translation>Sfoglia backup in Ovrelle Cumulo Storage</translation>
    </message>
    <message>
        <source>Cumulo Storage</source>
        <translation>Cumulo Storage</translation>
    </message>
    <message>
        <source>This desktop tool helps you browse and retrieve different versions of backup data created by Tessera Backup. Click the icon below to open the .bkpi file in your local disk or log in to Ovrelle Cumulo Storage and start browsing. For more details, please click the question mark at the upper right corner.</source>
        <translation>Questo strumento desktop ti consente di sfogliare e recuperare diverse versioni dei dati di backup creati da Tessera Backup. Fai clic sull&apos;icona qui sotto per aprire il file .bkpi sul disco locale oppure accedi a Ovrelle Cumulo Storage per iniziare. Per ulteriori dettagli, fai clic sul punto interrogativo in alto a destra.</translation>
    </message>
    <message>
        <source>Log file is missing or not writable. Can not provide more information.</source>
        <translation>Il file di registro manca o non è scrivibile. Impossibile fornire altre informazioni.</translation>
    </message>
    <message>
        <source>Cannot copy this shared folder. You can only copy files/folders within this shared folder.</source>
        <translation>Impossibile copiare questa cartella condivisa. Puoi copiare solo file e cartelle al suo interno.</translation>
    </message>
    <message>
        <source>Copied the file/folder (%1).</source>
        <translation>Il file o la cartella (%1) è stato copiato.</translation>
    </message>
    <message>
        <source>Could not set the attributes of these folders:</source>
        <translation>Impossibile impostare gli attributi di queste cartelle:</translation>
    </message>
    <message>
        <source>owner</source>
        <translation>proprietario</translation>
    </message>
    <message>
        <source>permissions</source>
        <translation>autorizzazioni</translation>
    </message>
    <message>
        <source>times</source>
        <translation>orari</translation>
    </message>
    <message>
        <source>The selected file or folder is not a backup target.</source>
        <translation>Il file o la cartella selezionati non sono una destinazione di backup.</translation>
    </message>
    <message>
        <source>Browse and Retrieve Backup Files</source>
        <translation>Sfoglia e recupera i file di backup</translation>
    </message>
    <message>
        <source>Version: %1</source>
        <translation>Versione: %1</translation>
    </message>
</context>
</TS>
