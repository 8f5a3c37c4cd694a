<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP" sourcelanguage="en_US">
<context>
    <name>global</name>
    <message>
        <source>Today</source>
        <translation>今日</translation>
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
        <translation>日曜日</translation>
    </message>
    <message>
        <source>Monday</source>
        <translation>月曜日</translation>
    </message>
    <message>
        <source>Tuesday</source>
        <translation>火曜日</translation>
    </message>
    <message>
        <source>Wednesday</source>
        <translation>水曜日</translation>
    </message>
    <message>
        <source>Thursday</source>
        <translation>木曜日</translation>
    </message>
    <message>
        <source>Keyword</source>
        <translation>キーワード</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>種類</translation>
    </message>
    <message>
        <source>Date Range</source>
        <translation>日付の範囲</translation>
    </message>
    <message>
        <source>Customize</source>
        <translation>カスタマイズ</translation>
    </message>
    <message>
        <source>Yesterday</source>
        <translation>昨日</translation>
    </message>
    <message>
        <source>Last Week</source>
        <translation>先週</translation>
    </message>
    <message>
        <source>Last Month</source>
        <translation>先月</translation>
    </message>
    <message>
        <source>From</source>
        <translation>開始</translation>
    </message>
    <message>
        <source>To</source>
        <translation>終了</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>検索</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>リセット</translation>
    </message>
    <message>
        <source>No data </source>
        <translation>データがありません </translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>item(s)</source>
        <translation>項目</translation>
    </message>
    <message>
        <source>First Page</source>
        <translation>最初のページ</translation>
    </message>
    <message>
        <source>Previous %1 pages</source>
        <translation>前の %1 ページ</translation>
    </message>
    <message>
        <source>Last Page</source>
        <translation>最後のページ</translation>
    </message>
    <message>
        <source>Next %1 pages</source>
        <translation>次の %1 ページ</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>読み込み中...</translation>
    </message>
    <message>
        <source>Copy to</source>
        <translation>コピー先</translation>
    </message>
    <message>
        <source>Copying file</source>
        <translation>ファイルをコピーしています</translation>
    </message>
    <message>
        <source>is less than</source>
        <translation>より小さい</translation>
    </message>
    <message>
        <source>is greater than</source>
        <translation>より大きい</translation>
    </message>
    <message>
        <source>equals</source>
        <translation>と等しい</translation>
    </message>
    <message>
        <source>Any</source>
        <translation>すべて</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>フォルダ</translation>
    </message>
    <message>
        <source>Any folder</source>
        <translation>任意のフォルダ</translation>
    </message>
    <message>
        <source>Any file</source>
        <translation>任意のファイル</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>サイズ</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名前</translation>
    </message>
    <message>
        <source>Browse another backup task</source>
        <translation>別のバックアップタスクを参照</translation>
    </message>
    <message>
        <source>No folders found.</source>
        <translation>フォルダが見つかりません。</translation>
    </message>
    <message>
        <source>Symbolic link</source>
        <translation>シンボリックリンク</translation>
    </message>
    <message>
        <source>Modified Date</source>
        <translation>更新日</translation>
    </message>
    <message>
        <source>File</source>
        <translation>ファイル</translation>
    </message>
    <message>
        <source>Failed to access the backup destination.</source>
        <translation>バックアップ先にアクセスできませんでした。</translation>
    </message>
    <message>
        <source>Operation failed.</source>
        <translation>操作に失敗しました。</translation>
    </message>
    <message>
        <source>This action is not supported.</source>
        <translation>この操作はサポートされていません。</translation>
    </message>
    <message>
        <source>The available disk space on this device is insufficient.</source>
        <translation>このデバイスの空きディスク容量が不足しています。</translation>
    </message>
    <message>
        <source>The folder does not exist.</source>
        <translation>フォルダが存在しません。</translation>
    </message>
    <message>
        <source>File or directory does not exist.</source>
        <translation>ファイルまたはディレクトリが存在しません。</translation>
    </message>
    <message>
        <source>The backup destination does not exist.</source>
        <translation>バックアップ先が存在しません。</translation>
    </message>
    <message>
        <source>The backup destination is busy. Please try again later.</source>
        <translation>バックアップ先がビジー状態です。しばらくしてからもう一度お試しください。</translation>
    </message>
    <message>
        <source>The specified folder does not exist on the backup destination.</source>
        <translation>指定したフォルダはバックアップ先に存在しません。</translation>
    </message>
    <message>
        <source>Due to some previous erroneous operations, a rollback is required to protect your data. This operation will be performed automatically after the rollback.</source>
        <translation>以前の誤った操作のため、データを保護するにはロールバックが必要です。この操作はロールバックの後に自動的に実行されます。</translation>
    </message>
    <message>
        <source>Cannot perform this operation because other operations are in process.</source>
        <translation>他の操作が進行中のため、この操作を実行できません。</translation>
    </message>
    <message>
        <source>Checking stored data... Please try again later.</source>
        <translation>保存データを確認しています... しばらくしてからもう一度お試しください。</translation>
    </message>
    <message>
        <source>This task is temporarily unavailable. Please try again later.</source>
        <translation>このタスクは一時的に利用できません。しばらくしてからもう一度お試しください。</translation>
    </message>
    <message>
        <source>Cannot perform this operation because a backup task is in progress.</source>
        <translation>バックアップタスクが進行中のため、この操作を実行できません。</translation>
    </message>
    <message>
        <source>Cannot perform this operation because a restore task is in progress.</source>
        <translation>復元タスクが進行中のため、この操作を実行できません。</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>スキップ</translation>
    </message>
    <message>
        <source>Insufficient privileges to access some subfolders under the destination shared folder. Please contact the destination administrator for assistance.</source>
        <translation>バックアップ先の共有フォルダにある一部のサブフォルダにアクセスする権限がありません。バックアップ先の管理者にお問い合わせください。</translation>
    </message>
    <message>
        <source>Permission denied.</source>
        <translation>アクセスが拒否されました。</translation>
    </message>
    <message>
        <source>Invalid password</source>
        <translation>パスワードが無効です</translation>
    </message>
    <message>
        <source>Value of parameter is invalid.</source>
        <translation>パラメータの値が無効です。</translation>
    </message>
    <message>
        <source>Never</source>
        <translation>なし</translation>
    </message>
    <message>
        <source>Enter password</source>
        <translation>パスワードを入力</translation>
    </message>
    <message>
        <source>Copy to...</source>
        <translation>コピー先...</translation>
    </message>
    <message>
        <source>Shared Folder</source>
        <translation>共有フォルダ</translation>
    </message>
    <message>
        <source>This desktop tool helps you browse and retrieve different versions of backup data created by Tessera Backup. Click the button below and open the .bkpi file in your backup target to start browsing.</source>
        <translation>このデスクトップツールでは、Tessera Backup で作成されたバックアップデータのさまざまなバージョンを参照して取り出すことができます。下のボタンをクリックし、バックアップ先の .bkpi ファイルを開いて参照を始めてください。</translation>
    </message>
    <message>
        <source>Český</source>
        <translation>Český</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>適用</translation>
    </message>
    <message>
        <source>Shared folder corrupted</source>
        <translation>共有フォルダが破損しています</translation>
    </message>
    <message>
        <source>Overwrite</source>
        <translation>上書き</translation>
    </message>
    <message>
        <source>File type not supported.</source>
        <translation>このファイルの種類はサポートされていません。</translation>
    </message>
    <message>
        <source>繁體中文</source>
        <translation>繁體中文</translation>
    </message>
    <message>
        <source>No available backup versions.</source>
        <translation>利用できるバックアップバージョンがありません。</translation>
    </message>
    <message>
        <source>Saturday</source>
        <translation>土曜日</translation>
    </message>
    <message>
        <source>Friday</source>
        <translation>金曜日</translation>
    </message>
    <message>
        <source>minutes</source>
        <translation>分</translation>
    </message>
    <message>
        <source>Stored data on the backup destination are corrupted.</source>
        <translation>バックアップ先の保存データが破損しています。</translation>
    </message>
    <message>
        <source>简体中文</source>
        <translation>简体中文</translation>
    </message>
    <message>
        <source>The file/folder (%1) already exists.</source>
        <translation>ファイル/フォルダ (%1) は既に存在します。</translation>
    </message>
    <message>
        <source>Please restart %1 to apply the new language settings.</source>
        <translation>新しい言語設定を適用するには %1 を再起動してください。</translation>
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
        <translation>システムの既定</translation>
    </message>
    <message>
        <source>© %1 Ovrelle. All rights reserved.</source>
        <translation>© %1 Ovrelle 無断複写・転載を禁じます。</translation>
    </message>
    <message>
        <source>File corrupted</source>
        <translation>ファイルが破損しています</translation>
    </message>
    <message>
        <source>Folder attributes corrupted</source>
        <translation>フォルダの属性が破損しています</translation>
    </message>
    <message>
        <source>Partially copied the file/folder (%1).</source>
        <translation>ファイル/フォルダ (%1) は一部のみコピーされました。</translation>
    </message>
    <message>
        <source>seconds</source>
        <translation>秒</translation>
    </message>
    <message>
        <source>Log in to your Ovrelle Cumulo Account</source>
        <translation>Ovrelle Cumulo アカウントにログイン</translation>
    </message>
    <message>
        <source>Last backup</source>
        <translation>前回のバックアップ</translation>
    </message>
    <message>
        <source>Logout</source>
        <translation>ログアウト</translation>
    </message>
    <message>
        <source>Browse / Restore Cumulo Backup</source>
        <translation>Cumulo バックアップの参照 / 復元</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>所要時間</translation>
    </message>
    <message>
        <source>Browse Local Backup</source>
        <translation>ローカルバックアップを参照</translation>
    </message>
    <message>
        <source>hours</source>
        <translation>時間</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>戻る</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>次へ</translation>
    </message>
    <message>
        <source>Destination corrupted</source>
        <translation>バックアップ先が破損しています</translation>
    </message>
    <message>
        <source>The server is under maintenance. Please try again later.</source>
        <translation>サーバーはメンテナンス中です。しばらくしてからもう一度お試しください。</translation>
    </message>
    <message>
        <source>No active subscription found. Please check your subscriptions.</source>
        <translation>有効なサブスクリプションが見つかりません。サブスクリプションを確認してください。</translation>
    </message>
    <message>
        <source>Target linked by another task</source>
        <translation>ターゲットは別のタスクにリンクされています</translation>
    </message>
    <message>
        <source>Authentication failed. Please check your authentication credentials.</source>
        <translation>認証に失敗しました。認証情報を確認してください。</translation>
    </message>
    <message>
        <source>Too many requests have been sent. Please try again later.</source>
        <translation>送信されたリクエストが多すぎます。しばらくしてからもう一度お試しください。</translation>
    </message>
    <message>
        <source>No response from the destination server. Please check your network status and try again later.</source>
        <translation>バックアップ先サーバーから応答がありません。ネットワークの状態を確認し、しばらくしてからもう一度お試しください。</translation>
    </message>
    <message>
        <source>No response from the destination server. Please check your network status, make sure the destination ports 443 and 8443 are available, and try again later.</source>
        <translation>バックアップ先サーバーから応答がありません。ネットワークの状態を確認し、ポート 443 と 8443 が利用できることを確かめてから、しばらくしてもう一度お試しください。</translation>
    </message>
    <message>
        <source>Connection expired. Please sign in again.</source>
        <translation>接続の有効期限が切れました。もう一度サインインしてください。</translation>
    </message>
    <message>
        <source>Select your backup task</source>
        <translation>バックアップタスクを選択</translation>
    </message>
    <message>
        <source>Insufficient privileges to access this destination shared folder. Please contact the destination administrator for assistance.</source>
        <translation>このバックアップ先の共有フォルダにアクセスする権限がありません。バックアップ先の管理者にお問い合わせください。</translation>
    </message>
    <message>
        <source>The backup format of this target is not supported.</source>
        <translation>このターゲットのバックアップ形式はサポートされていません。</translation>
    </message>
    <message>
        <source>Some backup files are missing from the target folder.</source>
        <translation>ターゲットフォルダから一部のバックアップファイルが見つかりません。</translation>
    </message>
    <message>
        <source>The selected backup version does not exist.</source>
        <translation>選択したバックアップバージョンは存在しません。</translation>
    </message>
    <message>
        <source>Insufficient privileges to access this shared folder. Please contact the system administrator for assistance.</source>
        <translation>この共有フォルダにアクセスする権限がありません。システム管理者にお問い合わせください。</translation>
    </message>
    <message>
        <source>Timeout. Please try again.</source>
        <translation>タイムアウトしました。もう一度お試しください。</translation>
    </message>
    <message>
        <source>Want to know more about Ovrelle Cumulo service?</source>
        <translation>Ovrelle Cumulo サービスの詳細を知りたいですか?</translation>
    </message>
    <message>
        <source>Browser default</source>
        <translation>ブラウザの既定</translation>
    </message>
    <message>
        <source>Local backup</source>
        <translation>ローカルバックアップ</translation>
    </message>
    <message>
        <source>Version incompatible. Please update Varnel to the latest version.</source>
        <translation>バージョンに互換性がありません。Varnel を最新バージョンに更新してください。</translation>
    </message>
    <message>
        <source>Ovrelle Varnel</source>
        <translation>Ovrelle Varnel</translation>
    </message>
    <message>
        <source>Welcome To Ovrelle Varnel</source>
        <translation>Ovrelle Varnel へようこそ</translation>
    </message>
    <message>
        <source>Terms of Service</source>
        <translation>利用規約</translation>
    </message>
    <message>
        <source>Privacy Statement</source>
        <translation>プライバシーに関する声明</translation>
    </message>
    <message>
        <source>Partially copied the file/folder (%1), error log is here(%2).</source>
        <translation>ファイル/フォルダ (%1) は一部のみコピーされました。エラーログはこちらです (%2)。</translation>
    </message>
    <message>
        <source>Browse backup in Ovrelle Cumulo Storage</source>
        <translation>Ovrelle Cumulo Storage のバックアップを参照</translation>
    </message>
    <message>
        <source>Cumulo Storage</source>
        <translation>Cumulo Storage</translation>
    </message>
    <message>
        <source>This desktop tool helps you browse and retrieve different versions of backup data created by Tessera Backup. Click the icon below to open the .bkpi file in your local disk or log in to Ovrelle Cumulo Storage and start browsing. For more details, please click the question mark at the upper right corner.</source>
        <translation>このデスクトップツールでは、Tessera Backup で作成されたバックアップデータのさまざまなバージョンを参照して取り出すことができます。下のアイコンをクリックしてローカルディスクの .bkpi ファイルを開くか、Ovrelle Cumulo Storage にログインして参照を始めてください。詳しくは、右上の疑問符をクリックしてください。</translation>
    </message>
    <message>
        <source>Log file is missing or not writable. Can not provide more information.</source>
        <translation>ログファイルが存在しないか書き込めません。これ以上の情報は提供できません。</translation>
    </message>
    <message>
        <source>Cannot copy this shared folder. You can only copy files/folders within this shared folder.</source>
        <translation>この共有フォルダはコピーできません。コピーできるのはこの共有フォルダ内のファイル/フォルダのみです。</translation>
    </message>
    <message>
        <source>Copied the file/folder (%1).</source>
        <translation>ファイル/フォルダ (%1) をコピーしました。</translation>
    </message>
    <message>
        <source>Could not set the attributes of these folders:</source>
        <translation>次のフォルダの属性を設定できませんでした：</translation>
    </message>
    <message>
        <source>owner</source>
        <translation>所有者</translation>
    </message>
    <message>
        <source>permissions</source>
        <translation>アクセス権</translation>
    </message>
    <message>
        <source>times</source>
        <translation>日時</translation>
    </message>
    <message>
        <source>The selected file or folder is not a backup target.</source>
        <translation>選択したファイルまたはフォルダはバックアップ ターゲットではありません。</translation>
    </message>
    <message>
        <source>Browse and Retrieve Backup Files</source>
        <translation>バックアップファイルの参照と取り出し</translation>
    </message>
    <message>
        <source>Version: %1</source>
        <translation>バージョン: %1</translation>
    </message>
</context>
</TS>
