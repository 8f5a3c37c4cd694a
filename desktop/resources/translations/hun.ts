<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="hu_HU" sourcelanguage="en_US">
<context>
    <name>global</name>
    <message>
        <source>Today</source>
        <translation>Ma</translation>
    </message>
    <message>
        <source>April</source>
        <translation>Április</translation>
    </message>
    <message>
        <source>August</source>
        <translation>Augusztus</translation>
    </message>
    <message>
        <source>December</source>
        <translation>December</translation>
    </message>
    <message>
        <source>February</source>
        <translation>Február</translation>
    </message>
    <message>
        <source>January</source>
        <translation>Január</translation>
    </message>
    <message>
        <source>July</source>
        <translation>Július</translation>
    </message>
    <message>
        <source>June</source>
        <translation>Június</translation>
    </message>
    <message>
        <source>March</source>
        <translation>Március</translation>
    </message>
    <message>
        <source>May</source>
        <translation>Május</translation>
    </message>
    <message>
        <source>November</source>
        <translation>November</translation>
    </message>
    <message>
        <source>October</source>
        <translation>Október</translation>
    </message>
    <message>
        <source>September</source>
        <translation>Szeptember</translation>
    </message>
    <message>
        <source>Sunday</source>
        <translation>Vasárnap</translation>
    </message>
    <message>
        <source>Monday</source>
        <translation>Hétfő</translation>
    </message>
    <message>
        <source>Tuesday</source>
        <translation>Kedd</translation>
    </message>
    <message>
        <source>Wednesday</source>
        <translation>Szerda</translation>
    </message>
    <message>
        <source>Thursday</source>
        <translation>Csütörtök</translation>
    </message>
    <message>
        <source>Keyword</source>
        <translation>Kulcsszó</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Típus</translation>
    </message>
    <message>
        <source>Date Range</source>
        <translation>Dátumtartomány</translation>
    </message>
    <message>
        <source>Customize</source>
        <translation>Testreszabás</translation>
    </message>
    <message>
        <source>Yesterday</source>
        <translation>Tegnap</translation>
    </message>
    <message>
        <source>Last Week</source>
        <translation>Múlt hét</translation>
    </message>
    <message>
        <source>Last Month</source>
        <translation>Múlt hónap</translation>
    </message>
    <message>
        <source>From</source>
        <translation>Ettől</translation>
    </message>
    <message>
        <source>To</source>
        <translation>Eddig</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Keresés</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Alaphelyzet</translation>
    </message>
    <message>
        <source>No data </source>
        <translation>Nincs adat </translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Mégse</translation>
    </message>
    <message>
        <source>item(s)</source>
        <translation>elem</translation>
    </message>
    <message>
        <source>First Page</source>
        <translation>Első oldal</translation>
    </message>
    <message>
        <source>Previous %1 pages</source>
        <translation>Előző %1 oldal</translation>
    </message>
    <message>
        <source>Last Page</source>
        <translation>Utolsó oldal</translation>
    </message>
    <message>
        <source>Next %1 pages</source>
        <translation>Következő %1 oldal</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>Betöltés...</translation>
    </message>
    <message>
        <source>Copy to</source>
        <translation>Másolás ide</translation>
    </message>
    <message>
        <source>Copying file</source>
        <translation>Fájl másolása</translation>
    </message>
    <message>
        <source>is less than</source>
        <translation>kisebb, mint</translation>
    </message>
    <message>
        <source>is greater than</source>
        <translation>nagyobb, mint</translation>
    </message>
    <message>
        <source>equals</source>
        <translation>egyenlő</translation>
    </message>
    <message>
        <source>Any</source>
        <translation>Bármely</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Mappa</translation>
    </message>
    <message>
        <source>Any folder</source>
        <translation>Bármely mappa</translation>
    </message>
    <message>
        <source>Any file</source>
        <translation>Bármely fájl</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Méret</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Név</translation>
    </message>
    <message>
        <source>Browse another backup task</source>
        <translation>Másik biztonsági mentési feladat tallózása</translation>
    </message>
    <message>
        <source>No folders found.</source>
        <translation>Nem található mappa.</translation>
    </message>
    <message>
        <source>Symbolic link</source>
        <translation>Szimbolikus hivatkozás</translation>
    </message>
    <message>
        <source>Modified Date</source>
        <translation>Módosítás dátuma</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Fájl</translation>
    </message>
    <message>
        <source>Failed to access the backup destination.</source>
        <translation>Nem sikerült hozzáférni a biztonsági mentés céljához.</translation>
    </message>
    <message>
        <source>Operation failed.</source>
        <translation>A művelet sikertelen.</translation>
    </message>
    <message>
        <source>This action is not supported.</source>
        <translation>Ez a művelet nem támogatott.</translation>
    </message>
    <message>
        <source>The available disk space on this device is insufficient.</source>
        <translation>Az eszközön nincs elegendő szabad lemezterület.</translation>
    </message>
    <message>
        <source>The folder does not exist.</source>
        <translation>A mappa nem létezik.</translation>
    </message>
    <message>
        <source>File or directory does not exist.</source>
        <translation>A fájl vagy könyvtár nem létezik.</translation>
    </message>
    <message>
        <source>The backup destination does not exist.</source>
        <translation>A biztonsági mentés célja nem létezik.</translation>
    </message>
    <message>
        <source>The backup destination is busy. Please try again later.</source>
        <translation>A biztonsági mentés célja foglalt. Próbálja újra később.</translation>
    </message>
    <message>
        <source>The specified folder does not exist on the backup destination.</source>
        <translation>A megadott mappa nem létezik a biztonsági mentés célján.</translation>
    </message>
    <message>
        <source>Due to some previous erroneous operations, a rollback is required to protect your data. This operation will be performed automatically after the rollback.</source>
        <translation>Korábbi hibás műveletek miatt az adatok védelméhez visszaállításra van szükség. Ez a művelet a visszaállítás után automatikusan végrehajtódik.</translation>
    </message>
    <message>
        <source>Cannot perform this operation because other operations are in process.</source>
        <translation>A művelet nem hajtható végre, mert más műveletek vannak folyamatban.</translation>
    </message>
    <message>
        <source>Checking stored data... Please try again later.</source>
        <translation>A tárolt adatok ellenőrzése... Próbálja újra később.</translation>
    </message>
    <message>
        <source>This task is temporarily unavailable. Please try again later.</source>
        <translation>Ez a feladat átmenetileg nem érhető el. Próbálja újra később.</translation>
    </message>
    <message>
        <source>Cannot perform this operation because a backup task is in progress.</source>
        <translation>A művelet nem hajtható végre, mert biztonsági mentési feladat van folyamatban.</translation>
    </message>
    <message>
        <source>Cannot perform this operation because a restore task is in progress.</source>
        <translation>A művelet nem hajtható végre, mert visszaállítási feladat van folyamatban.</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>Kihagyás</translation>
    </message>
    <message>
        <source>Insufficient privileges to access some subfolders under the destination shared folder. Please contact the destination administrator for assistance.</source>
        <translation>Nincs elegendő jogosultság a cél megosztott mappa egyes almappáinak eléréséhez. Forduljon segítségért a cél rendszergazdájához.</translation>
    </message>
    <message>
        <source>Permission denied.</source>
        <translation>Hozzáférés megtagadva.</translation>
    </message>
    <message>
        <source>Invalid password</source>
        <translation>Érvénytelen jelszó</translation>
    </message>
    <message>
        <source>Value of parameter is invalid.</source>
        <translation>A paraméter értéke érvénytelen.</translation>
    </message>
    <message>
        <source>Never</source>
        <translation>Soha</translation>
    </message>
    <message>
        <source>Enter password</source>
        <translation>Adja meg a jelszót</translation>
    </message>
    <message>
        <source>Copy to...</source>
        <translation>Másolás ide...</translation>
    </message>
    <message>
        <source>Shared Folder</source>
        <translation>Megosztott mappa</translation>
    </message>
    <message>
        <source>This desktop tool helps you browse and retrieve different versions of backup data created by Tessera Backup. Click the button below and open the .bkpi file in your backup target to start browsing.</source>
        <translation>Ezzel az asztali eszközzel tallózhatja és visszanyerheti a Tessera Backup által létrehozott biztonsági mentési adatok különböző verzióit. Kattintson az alábbi gombra, és nyissa meg a .bkpi fájlt a biztonsági mentés célján a tallózás megkezdéséhez.</translation>
    </message>
    <message>
        <source>Český</source>
        <translation>Český</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Alkalmaz</translation>
    </message>
    <message>
        <source>Shared folder corrupted</source>
        <translation>A megosztott mappa sérült</translation>
    </message>
    <message>
        <source>Overwrite</source>
        <translation>Felülírás</translation>
    </message>
    <message>
        <source>File type not supported.</source>
        <translation>A fájltípus nem támogatott.</translation>
    </message>
    <message>
        <source>繁體中文</source>
        <translation>繁體中文</translation>
    </message>
    <message>
        <source>No available backup versions.</source>
        <translation>Nincs elérhető biztonsági mentési verzió.</translation>
    </message>
    <message>
        <source>Saturday</source>
        <translation>Szombat</translation>
    </message>
    <message>
        <source>Friday</source>
        <translation>Péntek</translation>
    </message>
    <message>
        <source>minutes</source>
        <translation>perc</translation>
    </message>
    <message>
        <source>Stored data on the backup destination are corrupted.</source>
        <translation>A biztonsági mentés célján tárolt adatok sérültek.</translation>
    </message>
    <message>
        <source>简体中文</source>
        <translation>简体中文</translation>
    </message>
    <message>
        <source>The file/folder (%1) already exists.</source>
        <translation>A fájl/mappa (%1) már létezik.</translation>
    </message>
    <message>
        <source>Please restart %1 to apply the new language settings.</source>
        <translation>Az új nyelvi beállítások alkalmazásához indítsa újra a következőt: %1.</translation>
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
        <translation>Rendszer alapértelmezése</translation>
    </message>
    <message>
        <source>© %1 Ovrelle. All rights reserved.</source>
        <translation>© %1 Ovrelle. Minden jog fenntartva.</translation>
    </message>
    <message>
        <source>File corrupted</source>
        <translation>A fájl sérült</translation>
    </message>
    <message>
        <source>Folder attributes corrupted</source>
        <translation>A mappa attribútumai sérültek</translation>
    </message>
    <message>
        <source>Partially copied the file/folder (%1).</source>
        <translation>A fájl/mappa (%1) csak részben lett átmásolva.</translation>
    </message>
    <message>
        <source>seconds</source>
        <translation>másodperc</translation>
    </message>
    <message>
        <source>Log in to your Ovrelle Cumulo Account</source>
        <translation>Jelentkezzen be Ovrelle Cumulo fiókjába</translation>
    </message>
    <message>
        <source>Last backup</source>
        <translation>Utolsó biztonsági mentés</translation>
    </message>
    <message>
        <source>Logout</source>
        <translation>Kijelentkezés</translation>
    </message>
    <message>
        <source>Browse / Restore Cumulo Backup</source>
        <translation>Cumulo biztonsági mentés tallózása / visszaállítása</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>Időtartam</translation>
    </message>
    <message>
        <source>Browse Local Backup</source>
        <translation>Helyi biztonsági mentés tallózása</translation>
    </message>
    <message>
        <source>hours</source>
        <translation>óra</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Vissza</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Tovább</translation>
    </message>
    <message>
        <source>Destination corrupted</source>
        <translation>A cél sérült</translation>
    </message>
    <message>
        <source>The server is under maintenance. Please try again later.</source>
        <translation>A kiszolgáló karbantartás alatt áll. Próbálja újra később.</translation>
    </message>
    <message>
        <source>No active subscription found. Please check your subscriptions.</source>
        <translation>Nem található aktív előfizetés. Ellenőrizze előfizetéseit.</translation>
    </message>
    <message>
        <source>Target linked by another task</source>
        <translation>A cél egy másik feladathoz van kapcsolva</translation>
    </message>
    <message>
        <source>Authentication failed. Please check your authentication credentials.</source>
        <translation>A hitelesítés sikertelen. Ellenőrizze a hitelesítő adatait.</translation>
    </message>
    <message>
        <source>Too many requests have been sent. Please try again later.</source>
        <translation>Túl sok kérés lett elküldve. Próbálja újra később.</translation>
    </message>
    <message>
        <source>No response from the destination server. Please check your network status and try again later.</source>
        <translation>A célkiszolgáló nem válaszol. Ellenőrizze a hálózat állapotát, és próbálja újra később.</translation>
    </message>
    <message>
        <source>No response from the destination server. Please check your network status, make sure the destination ports 443 and 8443 are available, and try again later.</source>
        <translation>A célkiszolgáló nem válaszol. Ellenőrizze a hálózat állapotát, győződjön meg arról, hogy a 443-as és 8443-as célportok elérhetők, és próbálja újra később.</translation>
    </message>
    <message>
        <source>Connection expired. Please sign in again.</source>
        <translation>A kapcsolat lejárt. Jelentkezzen be újra.</translation>
    </message>
    <message>
        <source>Select your backup task</source>
        <translation>Válassza ki a biztonsági mentési feladatot</translation>
    </message>
    <message>
        <source>Insufficient privileges to access this destination shared folder. Please contact the destination administrator for assistance.</source>
        <translation>Nincs elegendő jogosultság a cél megosztott mappájának eléréséhez. Forduljon segítségért a cél rendszergazdájához.</translation>
    </message>
    <message>
        <source>The backup format of this target is not supported.</source>
        <translation>A cél biztonsági mentési formátuma nem támogatott.</translation>
    </message>
    <message>
        <source>Some backup files are missing from the target folder.</source>
        <translation>Néhány biztonsági mentési fájl hiányzik a célmappából.</translation>
    </message>
    <message>
        <source>The selected backup version does not exist.</source>
        <translation>A kiválasztott biztonsági mentési verzió nem létezik.</translation>
    </message>
    <message>
        <source>Insufficient privileges to access this shared folder. Please contact the system administrator for assistance.</source>
        <translation>Nincs elegendő jogosultság a megosztott mappa eléréséhez. Forduljon segítségért a rendszergazdához.</translation>
    </message>
    <message>
        <source>Timeout. Please try again.</source>
        <translation>Időtúllépés. Próbálja újra.</translation>
    </message>
    <message>
        <source>Want to know more about Ovrelle Cumulo service?</source>
        <translation>Szeretne többet megtudni az Ovrelle Cumulo szolgáltatásról?</translation>
    </message>
    <message>
        <source>Browser default</source>
        <translation>Böngésző alapértelmezése</translation>
    </message>
    <message>
        <source>Local backup</source>
        <translation>Helyi biztonsági mentés</translation>
    </message>
    <message>
        <source>Version incompatible. Please update Varnel to the latest version.</source>
        <translation>Nem kompatibilis verzió. Frissítse a Varnel programot a legújabb verzióra.</translation>
    </message>
    <message>
        <source>Ovrelle Varnel</source>
        <translation>Ovrelle Varnel</translation>
    </message>
    <message>
        <source>Welcome To Ovrelle Varnel</source>
        <translation>Üdvözli az Ovrelle Varnel</translation>
    </message>
    <message>
        <source>Terms of Service</source>
        <translation>Szolgáltatási feltételek</translation>
    </message>
    <message>
        <source>Privacy Statement</source>
        <translation>Adatvédelmi nyilatkozat</translation>
    </message>
    <message>
        <source>Partially copied the file/folder (%1), error log is here(%2).</source>
        <translation>A fájl/mappa (%1) csak részben lett átmásolva, a hibanapló itt található (%2).</translation>
    </message>
    <message>
        <source>Browse backup in Ovrelle Cumulo Storage</source>
        <translation>Biztonsági mentés tallózása az Ovrelle Cumulo Storage tárhelyen</translation>
    </message>
    <message>
        <source>Cumulo Storage</source>
        <translation>Cumulo Storage</translation>
    </message>
    <message>
        <source>This desktop tool helps you browse and retrieve different versions of backup data created by Tessera Backup. Click the icon below to open the .bkpi file in your local disk or log in to Ovrelle Cumulo Storage and start browsing. For more details, please click the question mark at the upper right corner.</source>
        <translation>Ezzel az asztali eszközzel tallózhatja és visszanyerheti a Tessera Backup által létrehozott biztonsági mentési adatok különböző verzióit. Kattintson az alábbi ikonra a helyi lemezen lévő .bkpi fájl megnyitásához, vagy jelentkezzen be az Ovrelle Cumulo Storage szolgáltatásba a tallózás megkezdéséhez. További részletekért kattintson a jobb felső sarokban lévő kérdőjelre.</translation>
    </message>
    <message>
        <source>Log file is missing or not writable. Can not provide more information.</source>
        <translation>A naplófájl hiányzik vagy nem írható. További információ nem adható.</translation>
    </message>
    <message>
        <source>Cannot copy this shared folder. You can only copy files/folders within this shared folder.</source>
        <translation>Ez a megosztott mappa nem másolható. Csak a megosztott mappán belüli fájlokat/mappákat másolhatja.</translation>
    </message>
    <message>
        <source>Copied the file/folder (%1).</source>
        <translation>A fájl/mappa (%1) át lett másolva.</translation>
    </message>
    <message>
        <source>Could not set the attributes of these folders:</source>
        <translation>Ezeknek a mappáknak az attribútumait nem sikerült beállítani:</translation>
    </message>
    <message>
        <source>owner</source>
        <translation>tulajdonos</translation>
    </message>
    <message>
        <source>permissions</source>
        <translation>engedélyek</translation>
    </message>
    <message>
        <source>times</source>
        <translation>időpontok</translation>
    </message>
    <message>
        <source>The selected file or folder is not a backup target.</source>
        <translation>A kiválasztott fájl vagy mappa nem biztonsági mentési cél.</translation>
    </message>
    <message>
        <source>Browse and Retrieve Backup Files</source>
        <translation>Biztonsági mentés fájljainak tallózása és visszaállítása</translation>
    </message>
    <message>
        <source>Version: %1</source>
        <translation>Verzió: %1</translation>
    </message>
</context>
</TS>
