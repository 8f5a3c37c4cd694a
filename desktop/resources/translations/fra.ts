<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR" sourcelanguage="en_US">
<context>
    <name>global</name>
    <message>
        <source>Today</source>
        <translation>Aujourd&apos;hui</translation>
    </message>
    <message>
        <source>April</source>
        <translation>Avril</translation>
    </message>
    <message>
        <source>August</source>
        <translation>Août</translation>
    </message>
    <message>
        <source>December</source>
        <translation>Décembre</translation>
    </message>
    <message>
        <source>February</source>
        <translation>Février</translation>
    </message>
    <message>
        <source>January</source>
        <translation>Janvier</translation>
    </message>
    <message>
        <source>July</source>
        <translation>Juillet</translation>
    </message>
    <message>
        <source>June</source>
        <translation>Juin</translation>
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
        <translation>Novembre</translation>
    </message>
    <message>
        <source>October</source>
        <translation>Octobre</translation>
    </message>
    <message>
        <source>September</source>
        <translation>Septembre</translation>
    </message>
    <message>
        <source>Sunday</source>
        <translation>Dimanche</translation>
    </message>
    <message>
        <source>Monday</source>
        <translation>Lundi</translation>
    </message>
    <message>
        <source>Tuesday</source>
        <translation>Mardi</translation>
    </message>
    <message>
        <source>Wednesday</source>
        <translation>Mercredi</translation>
    </message>
    <message>
        <source>Thursday</source>
        <translation>Jeudi</translation>
    </message>
    <message>
        <source>Keyword</source>
        <translation>Mot-clé</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>Date Range</source>
        <translation>Plage de dates</translation>
    </message>
    <message>
        <source>Customize</source>
        <translation>Personnaliser</translation>
    </message>
    <message>
        <source>Yesterday</source>
        <translation>Hier</translation>
    </message>
    <message>
        <source>Last Week</source>
        <translation>Semaine dernière</translation>
    </message>
    <message>
        <source>Last Month</source>
        <translation>Mois dernier</translation>
    </message>
    <message>
        <source>From</source>
        <translation>Du</translation>
    </message>
    <message>
        <source>To</source>
        <translation>Au</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Rechercher</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Réinitialiser</translation>
    </message>
    <message>
        <source>No data </source>
        <translation>Aucune donnée </translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>item(s)</source>
        <translation>élément(s)</translation>
    </message>
    <message>
        <source>First Page</source>
        <translation>Première page</translation>
    </message>
    <message>
        <source>Previous %1 pages</source>
        <translation>%1 pages précédentes</translation>
    </message>
    <message>
        <source>Last Page</source>
        <translation>Dernière page</translation>
    </message>
    <message>
        <source>Next %1 pages</source>
        <translation>%1 pages suivantes</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>Chargement...</translation>
    </message>
    <message>
        <source>Copy to</source>
        <translation>Copier vers</translation>
    </message>
    <message>
        <source>Copying file</source>
        <translation>Copie du fichier</translation>
    </message>
    <message>
        <source>is less than</source>
        <translation>est inférieure à</translation>
    </message>
    <message>
        <source>is greater than</source>
        <translation>est supérieure à</translation>
    </message>
    <message>
        <source>equals</source>
        <translation>est égale à</translation>
    </message>
    <message>
        <source>Any</source>
        <translation>Tous</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Dossier</translation>
    </message>
    <message>
        <source>Any folder</source>
        <translation>Tout dossier</translation>
    </message>
    <message>
        <source>Any file</source>
        <translation>Tout fichier</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Taille</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Nom</translation>
    </message>
    <message>
        <source>Browse another backup task</source>
        <translation>Parcourir une autre tâche de sauvegarde</translation>
    </message>
    <message>
        <source>No folders found.</source>
        <translation>Aucun dossier trouvé.</translation>
    </message>
    <message>
        <source>Symbolic link</source>
        <translation>Lien symbolique</translation>
    </message>
    <message>
        <source>Modified Date</source>
        <translation>Date de modification</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Fichier</translation>
    </message>
    <message>
        <source>Failed to access the backup destination.</source>
        <translation>Impossible d&apos;accéder à la destination de sauvegarde.</translation>
    </message>
    <message>
        <source>Operation failed.</source>
        <translation>L&apos;opération a échoué.</translation>
    </message>
    <message>
        <source>This action is not supported.</source>
        <translation>Cette action n&apos;est pas prise en charge.</translation>
    </message>
    <message>
        <source>The available disk space on this device is insufficient.</source>
        <translation>L&apos;espace disque disponible sur cet appareil est insuffisant.</translation>
    </message>
    <message>
        <source>The folder does not exist.</source>
        <translation>Le dossier n&apos;existe pas.</translation>
    </message>
    <message>
        <source>File or directory does not exist.</source>
        <translation>Le fichier ou le répertoire n&apos;existe pas.</translation>
    </message>
    <message>
        <source>The backup destination does not exist.</source>
        <translation>La destination de sauvegarde n&apos;existe pas.</translation>
    </message>
    <message>
        <source>The backup destination is busy. Please try again later.</source>
        <translation>La destination de sauvegarde est occupée. Veuillez réessayer plus tard.</translation>
    </message>
    <message>
        <source>The specified folder does not exist on the backup destination.</source>
        <translation>Le dossier indiqué n&apos;existe pas sur la destination de sauvegarde.</translation>
    </message>
    <message>
        <source>Due to some previous erroneous operations, a rollback is required to protect your data. This operation will be performed automatically after the rollback.</source>
        <translation>En raison d&apos;opérations erronées antérieures, une restauration de l&apos;état précédent est nécessaire pour protéger vos données. Cette opération sera effectuée automatiquement après celle-ci.</translation>
    </message>
    <message>
        <source>Cannot perform this operation because other operations are in process.</source>
        <translation>Impossible d&apos;effectuer cette opération car d&apos;autres opérations sont en cours.</translation>
    </message>
    <message>
        <source>Checking stored data... Please try again later.</source>
        <translation>Vérification des données stockées... Veuillez réessayer plus tard.</translation>
    </message>
    <message>
        <source>This task is temporarily unavailable. Please try again later.</source>
        <translation>Cette tâche est temporairement indisponible. Veuillez réessayer plus tard.</translation>
    </message>
    <message>
        <source>Cannot perform this operation because a backup task is in progress.</source>
        <translation>Impossible d&apos;effectuer cette opération car une tâche de sauvegarde est en cours.</translation>
    </message>
    <message>
        <source>Cannot perform this operation because a restore task is in progress.</source>
        <translation>Impossible d&apos;effectuer cette opération car une tâche de restauration est en cours.</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>Ignorer</translation>
    </message>
    <message>
        <source>Insufficient privileges to access some subfolders under the destination shared folder. Please contact the destination administrator for assistance.</source>
        <translation>Privilèges insuffisants pour accéder à certains sous-dossiers du dossier partagé de destination. Veuillez contacter l&apos;administrateur de la destination.</translation>
    </message>
    <message>
        <source>Permission denied.</source>
        <translation>Autorisation refusée.</translation>
    </message>
    <message>
        <source>Invalid password</source>
        <translation>Mot de passe non valide</translation>
    </message>
    <message>
        <source>Value of parameter is invalid.</source>
        <translation>La valeur du paramètre n&apos;est pas valide.</translation>
    </message>
    <message>
        <source>Enter password</source>
        <translation>Saisissez le mot de passe</translation>
    </message>
    <message>
        <source>Copy to...</source>
        <translation>Copier vers...</translation>
    </message>
    <message>
        <source>Shared Folder</source>
        <translation>Dossier partagé</translation>
    </message>
    <message>
        <source>This desktop tool helps you browse and retrieve different versions of backup data created by Tessera Backup. Click the button below and open the .bkpi file in your backup target to start browsing.</source>
        <translation>Cet outil de bureau vous permet de parcourir et de récupérer les différentes versions des données de sauvegarde créées par Tessera Backup. Cliquez sur le bouton ci-dessous et ouvrez le fichier .bkpi de votre cible de sauvegarde pour commencer.</translation>
    </message>
    <message>
        <source>Český</source>
        <translation>Český</translation>
    </message>
    <message>
        <source>Overwrite</source>
        <translation>Écraser</translation>
    </message>
    <message>
        <source>File type not supported.</source>
        <translation>Type de fichier non pris en charge.</translation>
    </message>
    <message>
        <source>繁體中文</source>
        <translation>繁體中文</translation>
    </message>
    <message>
        <source>No available backup versions.</source>
        <translation>Aucune version de sauvegarde disponible.</translation>
    </message>
    <message>
        <source>Saturday</source>
        <translation>Samedi</translation>
    </message>
    <message>
        <source>Friday</source>
        <translation>Vendredi</translation>
    </message>
    <message>
        <source>Stored data on the backup destination are corrupted.</source>
        <translation>Les données stockées sur la destination de sauvegarde sont endommagées.</translation>
    </message>
    <message>
        <source>简体中文</source>
        <translation>简体中文</translation>
    </message>
    <message>
        <source>The file/folder (%1) already exists.</source>
        <translation>Le fichier ou dossier (%1) existe déjà.</translation>
    </message>
    <message>
        <source>Please restart %1 to apply the new language settings.</source>
        <translation>Veuillez redémarrer %1 pour appliquer les nouveaux paramètres de langue.</translation>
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
        <translation>Langue du système</translation>
    </message>
    <message>
        <source>© %1 Ovrelle. All rights reserved.</source>
        <translation>© %1 Ovrelle. Tous droits réservés.</translation>
    </message>
    <message>
        <source>Partially copied the file/folder (%1).</source>
        <translation>Le fichier ou dossier (%1) n&apos;a été copié que partiellement.</translation>
    </message>
    <message>
        <source>Log in to your Ovrelle Cumulo Account</source>
        <translation>Connectez-vous à votre compte Ovrelle Cumulo</translation>
    </message>
    <message>
        <source>Logout</source>
        <translation>Déconnexion</translation>
    </message>
    <message>
        <source>Browse / Restore Cumulo Backup</source>
        <translation>Parcourir / restaurer une sauvegarde Cumulo</translation>
    </message>
    <message>
        <source>Browse Local Backup</source>
        <translation>Parcourir une sauvegarde locale</translation>
    </message>
    <message>
        <source>The server is under maintenance. Please try again later.</source>
        <translation>Le serveur est en maintenance. Veuillez réessayer plus tard.</translation>
    </message>
    <message>
        <source>No active subscription found. Please check your subscriptions.</source>
        <translation>Aucun abonnement actif trouvé. Veuillez vérifier vos abonnements.</translation>
    </message>
    <message>
        <source>Target linked by another task</source>
        <translation>Cible liée à une autre tâche</translation>
    </message>
    <message>
        <source>Authentication failed. Please check your authentication credentials.</source>
        <translation>Échec de l&apos;authentification. Veuillez vérifier vos identifiants.</translation>
    </message>
    <message>
        <source>Too many requests have been sent. Please try again later.</source>
        <translation>Trop de requêtes ont été envoyées. Veuillez réessayer plus tard.</translation>
    </message>
    <message>
        <source>No response from the destination server. Please check your network status and try again later.</source>
        <translation>Aucune réponse du serveur de destination. Veuillez vérifier l&apos;état de votre réseau et réessayer plus tard.</translation>
    </message>
    <message>
        <source>No response from the destination server. Please check your network status, make sure the destination ports 443 and 8443 are available, and try again later.</source>
        <translation>Aucune réponse du serveur de destination. Veuillez vérifier l&apos;état de votre réseau, assurez-vous que les ports de destination 443 et 8443 sont accessibles, puis réessayez plus tard.</translation>
    </message>
    <message>
        <source>Connection expired. Please sign in again.</source>
        <translation>La connexion a expiré. Veuillez vous reconnecter.</translation>
    </message>
    <message>
        <source>Select your backup task</source>
        <translation>Sélectionnez votre tâche de sauvegarde</translation>
    </message>
    <message>
        <source>Insufficient privileges to access this destination shared folder. Please contact the destination administrator for assistance.</source>
        <translation>Privilèges insuffisants pour accéder à ce dossier partagé de destination. Veuillez contacter l&apos;administrateur de la destination.</translation>
    </message>
    <message>
        <source>The backup format of this target is not supported.</source>
        <translation>Le format de sauvegarde de cette cible n&apos;est pas pris en charge.</translation>
    </message>
    <message>
        <source>Some backup files are missing from the target folder.</source>
        <translation>Des fichiers de sauvegarde manquent dans le dossier cible.</translation>
    </message>
    <message>
        <source>The selected backup version does not exist.</source>
        <translation>La version de sauvegarde sélectionnée n&apos;existe pas.</translation>
    </message>
    <message>
        <source>Insufficient privileges to access this shared folder. Please contact the system administrator for assistance.</source>
        <translation>Privilèges insuffisants pour accéder à ce dossier partagé. Veuillez contacter l&apos;administrateur système.</translation>
    </message>
    <message>
        <source>Timeout. Please try again.</source>
        <translation>Délai dépassé. Veuillez réessayer.</translation>
    </message>
    <message>
        <source>Want to know more about Ovrelle Cumulo service?</source>
        <translation>Vous souhaitez en savoir plus sur le service Ovrelle Cumulo ?</translation>
    </message>
    <message>
        <source>Browser default</source>
        <translation>Langue du navigateur</translation>
    </message>
    <message>
        <source>Local backup</source>
        <translation>Sauvegarde locale</translation>
    </message>
    <message>
        <source>Version incompatible. Please update Varnel to the latest version.</source>
        <translation>Version incompatible. Veuillez mettre à jour Varnel vers la dernière version.</translation>
    </message>
    <message>
        <source>Ovrelle Varnel</source>
        <translation>Ovrelle Varnel</translation>
    </message>
    <message>
        <source>Welcome To Ovrelle Varnel</source>
        <translation>Bienvenue dans Ovrelle Varnel</translation>
    </message>
    <message>
        <source>Terms of Service</source>
        <translation>Conditions d&apos;utilisation</translation>
    </message>
    <message>
        <source>Privacy Statement</source>
        <translation>Déclaration de confidentialité</translation>
    </message>
    <message>
        <source>Partially copied the file/folder (%1), error log is here(%2).</source>
        <translation>Le fichier ou dossier (%1) n&apos;a été copié que partiellement ; le journal des erreurs se trouve ici (%2).</translation>
    </message>
    <message>
        <source>Browse backup in Ovrelle Cumulo Storage</source>
        <translation>Parcourir une sauvegarde dans Ovrelle Cumulo Storage</translation>
    </message>
    <message>
        <source>Cumulo Storage</source>
        <translation>Cumulo Storage</translation>
    </message>
    <message>
        <source>This desktop tool helps you browse and retrieve different versions of backup data created by Tessera Backup. Click the icon below to open the .bkpi file in your local disk or log in to Ovrelle Cumulo Storage and start browsing. For more details, please click the question mark at the upper right corner.</source>
        <translation>Cet outil de bureau vous permet de parcourir et de récupérer les différentes versions des données de sauvegarde créées par Tessera Backup. Cliquez sur l&apos;icône ci-dessous pour ouvrir le fichier .bkpi sur votre disque local, ou connectez-vous à Ovrelle Cumulo Storage pour commencer. Pour en savoir plus, cliquez sur le point d&apos;interrogation en haut à droite.</translation>
    </message>
    <message>
        <source>Log file is missing or not writable. Can not provide more information.</source>
        <translation>Le fichier journal est manquant ou protégé en écriture. Impossible de fournir plus d&apos;informations.</translation>
    </message>
    <message>
        <source>Cannot copy this shared folder. You can only copy files/folders within this shared folder.</source>
        <translation>Impossible de copier ce dossier partagé. Vous ne pouvez copier que les fichiers et dossiers qu&apos;il contient.</translation>
    </message>
    <message>
        <source>Copied the file/folder (%1).</source>
        <translation>Le fichier ou dossier (%1) a été copié.</translation>
    </message>
    <message>
        <source>Could not set the attributes of these folders:</source>
        <translation>Impossible de définir les attributs de ces dossiers :</translation>
    </message>
    <message>
        <source>owner</source>
        <translation>propriétaire</translation>
    </message>
    <message>
        <source>permissions</source>
        <translation>autorisations</translation>
    </message>
    <message>
        <source>times</source>
        <translation>horodatages</translation>
    </message>
    <message>
        <source>The selected file or folder is not a backup target.</source>
        <translation>Le fichier ou dossier sélectionné n&apos;est pas une cible de sauvegarde.</translation>
    </message>
    <message>
        <source>Browse and Retrieve Backup Files</source>
        <translation>Parcourir et récupérer les fichiers sauvegardés</translation>
    </message>
    <message>
        <source>Version: %1</source>
        <translation>Version : %1</translation>
    </message>
</context>
</TS>
