<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR" sourcelanguage="en_US">
<context>
    <name>global</name>
    <message>
        <source>Today</source>
        <translation type="unfinished"></translation>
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
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Date Range</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Customize</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Yesterday</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Last Week</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Last Month</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>From</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>To</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No data </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>item(s)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>First Page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Previous %1 pages</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Last Page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Next %1 pages</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy to</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copying file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>is less than</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>is greater than</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>equals</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Any</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Any folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Any file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Browse another backup task</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No folders found.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Symbolic link</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Modified Date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to access the backup destination.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Operation failed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This action is not supported.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The available disk space on this device is insufficient.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The folder does not exist.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File or directory does not exist.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The backup destination does not exist.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The backup destination is busy. Please try again later.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The specified folder does not exist on the backup destination.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Due to some previous erroneous operations, a rollback is required to protect your data. This operation will be performed automatically after the rollback.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot perform this operation because other operations are in process.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Checking stored data... Please try again later.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This task is temporarily unavailable. Please try again later.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot perform this operation because a backup task is in progress.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot perform this operation because a restore task is in progress.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Skip</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Insufficient privileges to access some subfolders under the destination shared folder. Please contact the destination administrator for assistance.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Permission denied.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invalid password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Value of parameter is invalid.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy to...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shared Folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This desktop tool helps you browse and retrieve different versions of backup data created by Tessera Backup. Click the button below and open the .bkpi file in your backup target to start browsing.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Český</source>
        <translation>Český</translation>
    </message>
    <message>
        <source>Overwrite</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File type not supported.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>繁體中文</source>
        <translation>繁體中文</translation>
    </message>
    <message>
        <source>No available backup versions.</source>
        <translation type="unfinished"></translation>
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
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>简体中文</source>
        <translation>简体中文</translation>
    </message>
    <message>
        <source>The file/folder (%1) already exists.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please restart %1 to apply the new language settings.</source>
        <translation type="unfinished"></translation>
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
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>© %1 Ovrelle. All rights reserved.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Partially copied the file/folder (%1).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Log in to your Ovrelle Cumulo Account</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Logout</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Browse / Restore Cumulo Backup</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Browse Local Backup</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server is under maintenance. Please try again later.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No active subscription found. Please check your subscriptions.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Target linked by another task</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Authentication failed. Please check your authentication credentials.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Too many requests have been sent. Please try again later.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No response from the destination server. Please check your network status and try again later.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No response from the destination server. Please check your network status, make sure the destination ports 443 and 8443 are available, and try again later.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connection expired. Please sign in again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select your backup task</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Insufficient privileges to access this destination shared folder. Please contact the destination administrator for assistance.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The backup format of this target is not supported.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Some backup files are missing from the target folder.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The selected backup version does not exist.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Insufficient privileges to access this shared folder. Please contact the system administrator for assistance.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Timeout. Please try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Want to know more about Ovrelle Cumulo service?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Browser default</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Local backup</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Version incompatible. Please update Varnel to the latest version.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ovrelle Varnel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Welcome To Ovrelle Varnel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Partially copied the file/folder (%1), error log is here(%2).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Browse backup in Ovrelle Cumulo Storage</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cumulo Storage</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This desktop tool helps you browse and retrieve different versions of backup data created by Tessera Backup. Click the icon below to open the .bkpi file in your local disk or log in to Ovrelle Cumulo Storage and start browsing. For more details, please click the question mark at the upper right corner.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Log file is missing or not writable. Can not provide more information.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot copy this shared folder. You can only copy files/folders within this shared folder.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
