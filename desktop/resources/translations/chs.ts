<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en_US">
<context>
    <name>global</name>
    <message>
        <source>Today</source>
        <translation>今天</translation>
    </message>
    <message>
        <source>April</source>
        <translation>四月</translation>
    </message>
    <message>
        <source>August</source>
        <translation>八月</translation>
    </message>
    <message>
        <source>December</source>
        <translation>十二月</translation>
    </message>
    <message>
        <source>February</source>
        <translation>二月</translation>
    </message>
    <message>
        <source>January</source>
        <translation>一月</translation>
    </message>
    <message>
        <source>July</source>
        <translation>七月</translation>
    </message>
    <message>
        <source>June</source>
        <translation>六月</translation>
    </message>
    <message>
        <source>March</source>
        <translation>三月</translation>
    </message>
    <message>
        <source>May</source>
        <translation>五月</translation>
    </message>
    <message>
        <source>November</source>
        <translation>十一月</translation>
    </message>
    <message>
        <source>October</source>
        <translation>十月</translation>
    </message>
    <message>
        <source>September</source>
        <translation>九月</translation>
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
        <translation>关键字</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>类型</translation>
    </message>
    <message>
        <source>Date Range</source>
        <translation>日期范围</translation>
    </message>
    <message>
        <source>Customize</source>
        <translation>自定义</translation>
    </message>
    <message>
        <source>Yesterday</source>
        <translation>昨天</translation>
    </message>
    <message>
        <source>Last Week</source>
        <translation>上周</translation>
    </message>
    <message>
        <source>Last Month</source>
        <translation>上个月</translation>
    </message>
    <message>
        <source>From</source>
        <translation>从</translation>
    </message>
    <message>
        <source>To</source>
        <translation>至</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>搜索</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>重置</translation>
    </message>
    <message>
        <source>No data </source>
        <translation>无数据 </translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>item(s)</source>
        <translation>个项目</translation>
    </message>
    <message>
        <source>First Page</source>
        <translation>第一页</translation>
    </message>
    <message>
        <source>Previous %1 pages</source>
        <translation>前 %1 页</translation>
    </message>
    <message>
        <source>Last Page</source>
        <translation>最后一页</translation>
    </message>
    <message>
        <source>Next %1 pages</source>
        <translation>后 %1 页</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>正在加载...</translation>
    </message>
    <message>
        <source>Copy to</source>
        <translation>复制到</translation>
    </message>
    <message>
        <source>Copying file</source>
        <translation>正在复制文件</translation>
    </message>
    <message>
        <source>is less than</source>
        <translation>小于</translation>
    </message>
    <message>
        <source>is greater than</source>
        <translation>大于</translation>
    </message>
    <message>
        <source>equals</source>
        <translation>等于</translation>
    </message>
    <message>
        <source>Any</source>
        <translation>任意</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>文件夹</translation>
    </message>
    <message>
        <source>Any folder</source>
        <translation>任意文件夹</translation>
    </message>
    <message>
        <source>Any file</source>
        <translation>任意文件</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>大小</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>Browse another backup task</source>
        <translation>浏览其他备份任务</translation>
    </message>
    <message>
        <source>No folders found.</source>
        <translation>未找到文件夹。</translation>
    </message>
    <message>
        <source>Symbolic link</source>
        <translation>符号链接</translation>
    </message>
    <message>
        <source>Modified Date</source>
        <translation>修改日期</translation>
    </message>
    <message>
        <source>File</source>
        <translation>文件</translation>
    </message>
    <message>
        <source>Failed to access the backup destination.</source>
        <translation>无法访问备份目标。</translation>
    </message>
    <message>
        <source>Operation failed.</source>
        <translation>操作失败。</translation>
    </message>
    <message>
        <source>This action is not supported.</source>
        <translation>不支持此操作。</translation>
    </message>
    <message>
        <source>The available disk space on this device is insufficient.</source>
        <translation>此设备上的可用磁盘空间不足。</translation>
    </message>
    <message>
        <source>The folder does not exist.</source>
        <translation>文件夹不存在。</translation>
    </message>
    <message>
        <source>File or directory does not exist.</source>
        <translation>文件或目录不存在。</translation>
    </message>
    <message>
        <source>The backup destination does not exist.</source>
        <translation>备份目标不存在。</translation>
    </message>
    <message>
        <source>The backup destination is busy. Please try again later.</source>
        <translation>备份目标繁忙。请稍后再试。</translation>
    </message>
    <message>
        <source>The specified folder does not exist on the backup destination.</source>
        <translation>备份目标上不存在指定的文件夹。</translation>
    </message>
    <message>
        <source>Due to some previous erroneous operations, a rollback is required to protect your data. This operation will be performed automatically after the rollback.</source>
        <translation>由于之前的错误操作，需要回滚以保护您的数据。回滚后将自动执行此操作。</translation>
    </message>
    <message>
        <source>Cannot perform this operation because other operations are in process.</source>
        <translation>有其他操作正在进行，无法执行此操作。</translation>
    </message>
    <message>
        <source>Checking stored data... Please try again later.</source>
        <translation>正在检查存储的数据... 请稍后再试。</translation>
    </message>
    <message>
        <source>This task is temporarily unavailable. Please try again later.</source>
        <translation>此任务暂时不可用。请稍后再试。</translation>
    </message>
    <message>
        <source>Cannot perform this operation because a backup task is in progress.</source>
        <translation>有备份任务正在进行，无法执行此操作。</translation>
    </message>
    <message>
        <source>Cannot perform this operation because a restore task is in progress.</source>
        <translation>有还原任务正在进行，无法执行此操作。</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>跳过</translation>
    </message>
    <message>
        <source>Insufficient privileges to access some subfolders under the destination shared folder. Please contact the destination administrator for assistance.</source>
        <translation>权限不足，无法访问目标共享文件夹下的某些子文件夹。请联系目标管理员寻求帮助。</translation>
    </message>
    <message>
        <source>Permission denied.</source>
        <translation>权限被拒绝。</translation>
    </message>
    <message>
        <source>Invalid password</source>
        <translation>密码无效</translation>
    </message>
    <message>
        <source>Value of parameter is invalid.</source>
        <translation>参数值无效。</translation>
    </message>
    <message>
        <source>Never</source>
        <translation>从未</translation>
    </message>
    <message>
        <source>Enter password</source>
        <translation>输入密码</translation>
    </message>
    <message>
        <source>Copy to...</source>
        <translation>复制到...</translation>
    </message>
    <message>
        <source>Shared Folder</source>
        <translation>共享文件夹</translation>
    </message>
    <message>
        <source>This desktop tool helps you browse and retrieve different versions of backup data created by Tessera Backup. Click the button below and open the .bkpi file in your backup target to start browsing.</source>
        <translation>此桌面工具可帮助您浏览和取回 Tessera Backup 创建的不同版本的备份数据。单击下方按钮，打开备份目标中的 .bkpi 文件即可开始浏览。</translation>
    </message>
    <message>
        <source>Český</source>
        <translation>Český</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>应用</translation>
    </message>
    <message>
        <source>Shared folder corrupted</source>
        <translation>共享文件夹已损坏</translation>
    </message>
    <message>
        <source>Overwrite</source>
        <translation>覆盖</translation>
    </message>
    <message>
        <source>File type not supported.</source>
        <translation>不支持该文件类型。</translation>
    </message>
    <message>
        <source>繁體中文</source>
        <translation>繁體中文</translation>
    </message>
    <message>
        <source>No available backup versions.</source>
        <translation>没有可用的备份版本。</translation>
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
        <translation>分钟</translation>
    </message>
    <message>
        <source>Stored data on the backup destination are corrupted.</source>
        <translation>备份目标上存储的数据已损坏。</translation>
    </message>
    <message>
        <source>简体中文</source>
        <translation>简体中文</translation>
    </message>
    <message>
        <source>The file/folder (%1) already exists.</source>
        <translation>文件/文件夹 (%1) 已存在。</translation>
    </message>
    <message>
        <source>Please restart %1 to apply the new language settings.</source>
        <translation>请重新启动 %1 以应用新的语言设置。</translation>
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
        <translation>系统默认</translation>
    </message>
    <message>
        <source>© %1 Ovrelle. All rights reserved.</source>
        <translation>© %1 Ovrelle。保留所有权利。</translation>
    </message>
    <message>
        <source>File corrupted</source>
        <translation>文件已损坏</translation>
    </message>
    <message>
        <source>Folder attributes corrupted</source>
        <translation>文件夹属性已损坏</translation>
    </message>
    <message>
        <source>Partially copied the file/folder (%1).</source>
        <translation>文件/文件夹 (%1) 仅部分复制。</translation>
    </message>
    <message>
        <source>seconds</source>
        <translation>秒</translation>
    </message>
    <message>
        <source>Log in to your Ovrelle Cumulo Account</source>
        <translation>登录您的 Ovrelle Cumulo 帐户</translation>
    </message>
    <message>
        <source>Last backup</source>
        <translation>上次备份</translation>
    </message>
    <message>
        <source>Logout</source>
        <translation>注销</translation>
    </message>
    <message>
        <source>Browse / Restore Cumulo Backup</source>
        <translation>浏览 / 还原 Cumulo 备份</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>持续时间</translation>
    </message>
    <message>
        <source>Browse Local Backup</source>
        <translation>浏览本地备份</translation>
    </message>
    <message>
        <source>hours</source>
        <translation>小时</translation>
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
        <translation>目标已损坏</translation>
    </message>
    <message>
        <source>The server is under maintenance. Please try again later.</source>
        <translation>服务器正在维护。请稍后再试。</translation>
    </message>
    <message>
        <source>No active subscription found. Please check your subscriptions.</source>
        <translation>未找到有效订阅。请检查您的订阅。</translation>
    </message>
    <message>
        <source>Target linked by another task</source>
        <translation>目标已链接到其他任务</translation>
    </message>
    <message>
        <source>Authentication failed. Please check your authentication credentials.</source>
        <translation>身份验证失败。请检查您的身份验证凭据。</translation>
    </message>
    <message>
        <source>Too many requests have been sent. Please try again later.</source>
        <translation>发送的请求过多。请稍后再试。</translation>
    </message>
    <message>
        <source>No response from the destination server. Please check your network status and try again later.</source>
        <translation>目标服务器无响应。请检查网络状态，然后稍后再试。</translation>
    </message>
    <message>
        <source>No response from the destination server. Please check your network status, make sure the destination ports 443 and 8443 are available, and try again later.</source>
        <translation>目标服务器无响应。请检查网络状态，确保目标端口 443 和 8443 可用，然后稍后再试。</translation>
    </message>
    <message>
        <source>Connection expired. Please sign in again.</source>
        <translation>连接已过期。请重新登录。</translation>
    </message>
    <message>
        <source>Select your backup task</source>
        <translation>选择您的备份任务</translation>
    </message>
    <message>
        <source>Insufficient privileges to access this destination shared folder. Please contact the destination administrator for assistance.</source>
        <translation>权限不足，无法访问此目标共享文件夹。请联系目标管理员寻求帮助。</translation>
    </message>
    <message>
        <source>The backup format of this target is not supported.</source>
        <translation>不支持此目标的备份格式。</translation>
    </message>
    <message>
        <source>Some backup files are missing from the target folder.</source>
        <translation>目标文件夹中缺少某些备份文件。</translation>
    </message>
    <message>
        <source>The selected backup version does not exist.</source>
        <translation>所选的备份版本不存在。</translation>
    </message>
    <message>
        <source>Insufficient privileges to access this shared folder. Please contact the system administrator for assistance.</source>
        <translation>权限不足，无法访问此共享文件夹。请联系系统管理员寻求帮助。</translation>
    </message>
    <message>
        <source>Timeout. Please try again.</source>
        <translation>超时。请重试。</translation>
    </message>
    <message>
        <source>Want to know more about Ovrelle Cumulo service?</source>
        <translation>想进一步了解 Ovrelle Cumulo 服务？</translation>
    </message>
    <message>
        <source>Browser default</source>
        <translation>浏览器默认</translation>
    </message>
    <message>
        <source>Local backup</source>
        <translation>本地备份</translation>
    </message>
    <message>
        <source>Version incompatible. Please update Varnel to the latest version.</source>
        <translation>版本不兼容。请将 Varnel 更新到最新版本。</translation>
    </message>
    <message>
        <source>Ovrelle Varnel</source>
        <translation>Ovrelle Varnel</translation>
    </message>
    <message>
        <source>Welcome To Ovrelle Varnel</source>
        <translation>欢迎使用 Ovrelle Varnel</translation>
    </message>
    <message>
        <source>Terms of Service</source>
        <translation>服务条款</translation>
    </message>
    <message>
        <source>Privacy Statement</source>
        <translation>隐私声明</translation>
    </message>
    <message>
        <source>Partially copied the file/folder (%1), error log is here(%2).</source>
        <translation>文件/文件夹 (%1) 仅部分复制，错误日志位于此处 (%2)。</translation>
    </message>
    <message>
        <source>Browse backup in Ovrelle Cumulo Storage</source>
        <translation>浏览 Ovrelle Cumulo Storage 中的备份</translation>
    </message>
    <message>
        <source>Cumulo Storage</source>
        <translation>Cumulo Storage</translation>
    </message>
    <message>
        <source>This desktop tool helps you browse and retrieve different versions of backup data created by Tessera Backup. Click the icon below to open the .bkpi file in your local disk or log in to Ovrelle Cumulo Storage and start browsing. For more details, please click the question mark at the upper right corner.</source>
        <translation>此桌面工具可帮助您浏览和取回 Tessera Backup 创建的不同版本的备份数据。单击下方图标打开本地磁盘中的 .bkpi 文件，或登录 Ovrelle Cumulo Storage 开始浏览。如需了解详情，请单击右上角的问号。</translation>
    </message>
    <message>
        <source>Log file is missing or not writable. Can not provide more information.</source>
        <translation>日志文件缺失或不可写。无法提供更多信息。</translation>
    </message>
    <message>
        <source>Cannot copy this shared folder. You can only copy files/folders within this shared folder.</source>
        <translation>无法复制此共享文件夹。您只能复制此共享文件夹内的文件/文件夹。</translation>
    </message>
    <message>
        <source>Copied the file/folder (%1).</source>
        <translation>已复制文件/文件夹 (%1)。</translation>
    </message>
    <message>
        <source>Could not set the attributes of these folders:</source>
        <translation>无法设置以下文件夹的属性：</translation>
    </message>
    <message>
        <source>owner</source>
        <translation>所有者</translation>
    </message>
    <message>
        <source>permissions</source>
        <translation>权限</translation>
    </message>
    <message>
        <source>times</source>
        <translation>时间</translation>
    </message>
    <message>
        <source>The selected file or folder is not a backup target.</source>
        <translation>所选的文件或文件夹不是备份目标。</translation>
    </message>
    <message>
        <source>Browse and Retrieve Backup Files</source>
        <translation>浏览和取回备份文件</translation>
    </message>
    <message>
        <source>Version: %1</source>
        <translation>版本：%1</translation>
    </message>
</context>
</TS>
