<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW" sourcelanguage="en_US">
<context>
    <name>global</name>
    <message>
        <source>Today</source>
        <translation>今天</translation>
    </message>
    <message>
        <source>April</source>
        <translation>4月</translation>
    </message>
    <message>
        <source>August</source>
        <translation>8月</translation>
    </message>
    <message>
        <source>December</source>
        <translation>12月</translation>
    </message>
    <message>
        <source>February</source>
        <translation>2月</translation>
    </message>
    <message>
        <source>January</source>
        <translation>1月</translation>
    </message>
    <message>
        <source>July</source>
        <translation>7月</translation>
    </message>
    <message>
        <source>June</source>
        <translation>6月</translation>
    </message>
    <message>
        <source>March</source>
        <translation>3月</translation>
    </message>
    <message>
        <source>May</source>
        <translation>5月</translation>
    </message>
    <message>
        <source>November</source>
        <translation>11月</translation>
    </message>
    <message>
        <source>October</source>
        <translation>10月</translation>
    </message>
    <message>
        <source>September</source>
        <translation>9月</translation>
    </message>
    <message>
        <source>Sunday</source>
        <translation>星期日</translation>
    </message>
    <message>
        <source>Monday</source>
        <translation>星期一</translation>
    </message>
    <message>
        <source>Tuesday</source>
        <translation>星期二</translation>
    </message>
    <message>
        <source>Wednesday</source>
        <translation>星期三</translation>
    </message>
    <message>
        <source>Thursday</source>
        <translation>星期四</translation>
    </message>
    <message>
        <source>Keyword</source>
        <translation>關鍵字</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>類型</translation>
    </message>
    <message>
        <source>Date Range</source>
        <translation>日期範圍</translation>
    </message>
    <message>
        <source>Customize</source>
        <translation>自訂</translation>
    </message>
    <message>
        <source>Yesterday</source>
        <translation>昨天</translation>
    </message>
    <message>
        <source>Last Week</source>
        <translation>上週</translation>
    </message>
    <message>
        <source>Last Month</source>
        <translation>上個月</translation>
    </message>
    <message>
        <source>From</source>
        <translation>從</translation>
    </message>
    <message>
        <source>To</source>
        <translation>至</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>搜尋</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>重設</translation>
    </message>
    <message>
        <source>No data </source>
        <translation>無資料 </translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>item(s)</source>
        <translation>個項目</translation>
    </message>
    <message>
        <source>First Page</source>
        <translation>第一頁</translation>
    </message>
    <message>
        <source>Previous %1 pages</source>
        <translation>前 %1 頁</translation>
    </message>
    <message>
        <source>Last Page</source>
        <translation>最後一頁</translation>
    </message>
    <message>
        <source>Next %1 pages</source>
        <translation>後 %1 頁</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>確定</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>載入中...</translation>
    </message>
    <message>
        <source>Copy to</source>
        <translation>複製到</translation>
    </message>
    <message>
        <source>Copying file</source>
        <translation>正在複製檔案</translation>
    </message>
    <message>
        <source>is less than</source>
        <translation>小於</translation>
    </message>
    <message>
        <source>is greater than</source>
        <translation>大於</translation>
    </message>
    <message>
        <source>equals</source>
        <translation>等於</translation>
    </message>
    <message>
        <source>Any</source>
        <translation>任何</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>資料夾</translation>
    </message>
    <message>
        <source>Any folder</source>
        <translation>任何資料夾</translation>
    </message>
    <message>
        <source>Any file</source>
        <translation>任何檔案</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>大小</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名稱</translation>
    </message>
    <message>
        <source>Browse another backup task</source>
        <translation>瀏覽其他備份任務</translation>
    </message>
    <message>
        <source>No folders found.</source>
        <translation>找不到資料夾。</translation>
    </message>
    <message>
        <source>Symbolic link</source>
        <translation>符號連結</translation>
    </message>
    <message>
        <source>Modified Date</source>
        <translation>修改日期</translation>
    </message>
    <message>
        <source>File</source>
        <translation>檔案</translation>
    </message>
    <message>
        <source>Failed to access the backup destination.</source>
        <translation>無法存取備份目的地。</translation>
    </message>
    <message>
        <source>Operation failed.</source>
        <translation>操作失敗。</translation>
    </message>
    <message>
        <source>This action is not supported.</source>
        <translation>不支援此動作。</translation>
    </message>
    <message>
        <source>The available disk space on this device is insufficient.</source>
        <translation>此裝置上的可用磁碟空間不足。</translation>
    </message>
    <message>
        <source>The folder does not exist.</source>
        <translation>資料夾不存在。</translation>
    </message>
    <message>
        <source>File or directory does not exist.</source>
        <translation>檔案或目錄不存在。</translation>
    </message>
    <message>
        <source>The backup destination does not exist.</source>
        <translation>備份目的地不存在。</translation>
    </message>
    <message>
        <source>The backup destination is busy. Please try again later.</source>
        <translation>備份目的地忙碌中。請稍後再試。</translation>
    </message>
    <message>
        <source>The specified folder does not exist on the backup destination.</source>
        <translation>指定的資料夾不存在於備份目的地。</translation>
    </message>
    <message>
        <source>Due to some previous erroneous operations, a rollback is required to protect your data. This operation will be performed automatically after the rollback.</source>
        <translation>由於先前的錯誤操作，需要進行回復以保護您的資料。回復後將自動執行此操作。</translation>
    </message>
    <message>
        <source>Cannot perform this operation because other operations are in process.</source>
        <translation>有其他操作正在進行，無法執行此操作。</translation>
    </message>
    <message>
        <source>Checking stored data... Please try again later.</source>
        <translation>正在檢查儲存的資料... 請稍後再試。</translation>
    </message>
    <message>
        <source>This task is temporarily unavailable. Please try again later.</source>
        <translation>此任務暫時無法使用。請稍後再試。</translation>
    </message>
    <message>
        <source>Cannot perform this operation because a backup task is in progress.</source>
        <translation>有備份任務正在進行，無法執行此操作。</translation>
    </message>
    <message>
        <source>Cannot perform this operation because a restore task is in progress.</source>
        <translation>有還原任務正在進行，無法執行此操作。</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>略過</translation>
    </message>
    <message>
        <source>Insufficient privileges to access some subfolders under the destination shared folder. Please contact the destination administrator for assistance.</source>
        <translation>權限不足，無法存取目的地共用資料夾下的某些子資料夾。請聯絡目的地管理員尋求協助。</translation>
    </message>
    <message>
        <source>Permission denied.</source>
        <translation>權限遭拒。</translation>
    </message>
    <message>
        <source>Invalid password</source>
        <translation>密碼無效</translation>
    </message>
    <message>
        <source>Value of parameter is invalid.</source>
        <translation>參數值無效。</translation>
    </message>
    <message>
        <source>Never</source>
        <translation>從未</translation>
    </message>
    <message>
        <source>Enter password</source>
        <translation>輸入密碼</translation>
    </message>
    <message>
        <source>Copy to...</source>
        <translation>複製到...</translation>
    </message>
    <message>
        <source>Shared Folder</source>
        <translation>共用資料夾</translation>
    </message>
    <message>
        <source>This desktop tool helps you browse and retrieve different versions of backup data created by Tessera Backup. Click the button below and open the .bkpi file in your backup target to start browsing.</source>
        <translation>此桌面工具可協助您瀏覽並取回 Tessera Backup 所建立的不同版本備份資料。按一下下方按鈕，開啟備份目標中的 .bkpi 檔案即可開始瀏覽。</translation>
    </message>
    <message>
        <source>Český</source>
        <translation>Český</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>套用</translation>
    </message>
    <message>
        <source>Shared folder corrupted</source>
        <translation>共用資料夾已損毀</translation>
    </message>
    <message>
        <source>Overwrite</source>
        <translation>覆寫</translation>
    </message>
    <message>
        <source>File type not supported.</source>
        <translation>不支援此檔案類型。</translation>
    </message>
    <message>
        <source>繁體中文</source>
        <translation>繁體中文</translation>
    </message>
    <message>
        <source>No available backup versions.</source>
        <translation>沒有可用的備份版本。</translation>
    </message>
    <message>
        <source>Saturday</source>
        <translation>星期六</translation>
    </message>
    <message>
        <source>Friday</source>
        <translation>星期五</translation>
    </message>
    <message>
        <source>minutes</source>
        <translation>分鐘</translation>
    </message>
    <message>
        <source>Stored data on the backup destination are corrupted.</source>
        <translation>備份目的地上儲存的資料已損毀。</translation>
    </message>
    <message>
        <source>简体中文</source>
        <translation>简体中文</translation>
    </message>
    <message>
        <source>The file/folder (%1) already exists.</source>
        <translation>檔案/資料夾 (%1) 已存在。</translation>
    </message>
    <message>
        <source>Please restart %1 to apply the new language settings.</source>
        <translation>請重新啟動 %1 以套用新的語言設定。</translation>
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
        <translation>系統預設</translation>
    </message>
    <message>
        <source>© %1 Ovrelle. All rights reserved.</source>
        <translation>© %1 Ovrelle。保留所有權利。</translation>
    </message>
    <message>
        <source>File corrupted</source>
        <translation>檔案已損毀</translation>
    </message>
    <message>
        <source>Folder attributes corrupted</source>
        <translation>資料夾屬性已損毀</translation>
    </message>
    <message>
        <source>Partially copied the file/folder (%1).</source>
        <translation>檔案/資料夾 (%1) 僅部分複製。</translation>
    </message>
    <message>
        <source>seconds</source>
        <translation>秒</translation>
    </message>
    <message>
        <source>Log in to your Ovrelle Cumulo Account</source>
        <translation>登入您的 Ovrelle Cumulo 帳戶</translation>
    </message>
    <message>
        <source>Last backup</source>
        <translation>上次備份</translation>
    </message>
    <message>
        <source>Logout</source>
        <translation>登出</translation>
    </message>
    <message>
        <source>Browse / Restore Cumulo Backup</source>
        <translation>瀏覽 / 還原 Cumulo 備份</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>持續時間</translation>
    </message>
    <message>
        <source>Browse Local Backup</source>
        <translation>瀏覽本機備份</translation>
    </message>
    <message>
        <source>hours</source>
        <translation>小時</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>上一步</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>下一步</translation>
    </message>
    <message>
        <source>Destination corrupted</source>
        <translation>目的地已損毀</translation>
    </message>
    <message>
        <source>The server is under maintenance. Please try again later.</source>
        <translation>伺服器正在維護中。請稍後再試。</translation>
    </message>
    <message>
        <source>No active subscription found. Please check your subscriptions.</source>
        <translation>找不到有效的訂閱。請檢查您的訂閱。</translation>
    </message>
    <message>
        <source>Target linked by another task</source>
        <translation>目標已連結至其他任務</translation>
    </message>
    <message>
        <source>Authentication failed. Please check your authentication credentials.</source>
        <translation>驗證失敗。請檢查您的驗證憑證。</translation>
    </message>
    <message>
        <source>Too many requests have been sent. Please try again later.</source>
        <translation>傳送的請求過多。請稍後再試。</translation>
    </message>
    <message>
        <source>No response from the destination server. Please check your network status and try again later.</source>
        <translation>目的地伺服器沒有回應。請檢查網路狀態，然後稍後再試。</translation>
    </message>
    <message>
        <source>No response from the destination server. Please check your network status, make sure the destination ports 443 and 8443 are available, and try again later.</source>
        <translation>目的地伺服器沒有回應。請檢查網路狀態，確認目的地連接埠 443 與 8443 可用，然後稍後再試。</translation>
    </message>
    <message>
        <source>Connection expired. Please sign in again.</source>
        <translation>連線已過期。請重新登入。</translation>
    </message>
    <message>
        <source>Select your backup task</source>
        <translation>選擇您的備份任務</translation>
    </message>
    <message>
        <source>Insufficient privileges to access this destination shared folder. Please contact the destination administrator for assistance.</source>
        <translation>權限不足，無法存取此目的地共用資料夾。請聯絡目的地管理員尋求協助。</translation>
    </message>
    <message>
        <source>The backup format of this target is not supported.</source>
        <translation>不支援此目標的備份格式。</translation>
    </message>
    <message>
        <source>Some backup files are missing from the target folder.</source>
        <translation>目標資料夾中缺少部分備份檔案。</translation>
    </message>
    <message>
        <source>The selected backup version does not exist.</source>
        <translation>所選的備份版本不存在。</translation>
    </message>
    <message>
        <source>Insufficient privileges to access this shared folder. Please contact the system administrator for assistance.</source>
        <translation>權限不足，無法存取此共用資料夾。請聯絡系統管理員尋求協助。</translation>
    </message>
    <message>
        <source>Timeout. Please try again.</source>
        <translation>逾時。請再試一次。</translation>
    </message>
    <message>
        <source>Want to know more about Ovrelle Cumulo service?</source>
        <translation>想進一步了解 Ovrelle Cumulo 服務？</translation>
    </message>
    <message>
        <source>Browser default</source>
        <translation>瀏覽器預設</translation>
    </message>
    <message>
        <source>Local backup</source>
        <translation>本機備份</translation>
    </message>
    <message>
        <source>Version incompatible. Please update Varnel to the latest version.</source>
        <translation>版本不相容。請將 Varnel 更新至最新版本。</translation>
    </message>
    <message>
        <source>Ovrelle Varnel</source>
        <translation>Ovrelle Varnel</translation>
    </message>
    <message>
        <source>Welcome To Ovrelle Varnel</source>
        <translation>歡迎使用 Ovrelle Varnel</translation>
    </message>
    <message>
        <source>Terms of Service</source>
        <translation>服務條款</translation>
    </message>
    <message>
        <source>Privacy Statement</source>
        <translation>隱私權聲明</translation>
    </message>
    <message>
        <source>Partially copied the file/folder (%1), error log is here(%2).</source>
        <translation>檔案/資料夾 (%1) 僅部分複製，錯誤記錄位於此處 (%2)。</translation>
    </message>
    <message>
        <source>Browse backup in Ovrelle Cumulo Storage</source>
        <translation>瀏覽 Ovrelle Cumulo Storage 中的備份</translation>
    </message>
    <message>
        <source>Cumulo Storage</source>
        <translation>Cumulo Storage</translation>
    </message>
    <message>
        <source>This desktop tool helps you browse and retrieve different versions of backup data created by Tessera Backup. Click the icon below to open the .bkpi file in your local disk or log in to Ovrelle Cumulo Storage and start browsing. For more details, please click the question mark at the upper right corner.</source>
        <translation>此桌面工具可協助您瀏覽並取回 Tessera Backup 所建立的不同版本備份資料。按一下下方圖示開啟本機磁碟中的 .bkpi 檔案，或登入 Ovrelle Cumulo Storage 開始瀏覽。如需詳細資訊，請按一下右上角的問號。</translation>
    </message>
    <message>
        <source>Log file is missing or not writable. Can not provide more information.</source>
        <translation>記錄檔遺失或無法寫入。無法提供更多資訊。</translation>
    </message>
    <message>
        <source>Cannot copy this shared folder. You can only copy files/folders within this shared folder.</source>
        <translation>無法複製此共用資料夾。您只能複製此共用資料夾內的檔案/資料夾。</translation>
    </message>
    <message>
        <source>Copied the file/folder (%1).</source>
        <translation>已複製檔案/資料夾 (%1)。</translation>
    </message>
    <message>
        <source>Could not set the attributes of these folders:</source>
        <translation>無法設定下列資料夾的屬性：</translation>
    </message>
    <message>
        <source>owner</source>
        <translation>擁有者</translation>
    </message>
    <message>
        <source>permissions</source>
        <translation>權限</translation>
    </message>
    <message>
        <source>times</source>
        <translation>時間</translation>
    </message>
    <message>
        <source>The selected file or folder is not a backup target.</source>
        <translation>所選的檔案或資料夾不是備份目標。</translation>
    </message>
    <message>
        <source>Browse and Retrieve Backup Files</source>
        <translation>瀏覽和取回備份檔案</translation>
    </message>
    <message>
        <source>Version: %1</source>
        <translation>版本：%1</translation>
    </message>
</context>
</TS>
