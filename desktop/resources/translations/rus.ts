<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU" sourcelanguage="en_US">
<context>
    <name>global</name>
    <message>
        <source>Today</source>
        <translation>Сегодня</translation>
    </message>
    <message>
        <source>April</source>
        <translation>Апрель</translation>
    </message>
    <message>
        <source>August</source>
        <translation>Август</translation>
    </message>
    <message>
        <source>December</source>
        <translation>Декабрь</translation>
    </message>
    <message>
        <source>February</source>
        <translation>Февраль</translation>
    </message>
    <message>
        <source>January</source>
        <translation>Январь</translation>
    </message>
    <message>
        <source>July</source>
        <translation>Июль</translation>
    </message>
    <message>
        <source>June</source>
        <translation>Июнь</translation>
    </message>
    <message>
        <source>March</source>
        <translation>Март</translation>
    </message>
    <message>
        <source>May</source>
        <translation>Май</translation>
    </message>
    <message>
        <source>November</source>
        <translation>Ноябрь</translation>
    </message>
    <message>
        <source>October</source>
        <translation>Октябрь</translation>
    </message>
    <message>
        <source>September</source>
        <translation>Сентябрь</translation>
    </message>
    <message>
        <source>Sunday</source>
        <translation>Воскресенье</translation>
    </message>
    <message>
        <source>Monday</source>
        <translation>Понедельник</translation>
    </message>
    <message>
        <source>Tuesday</source>
        <translation>Вторник</translation>
    </message>
    <message>
        <source>Wednesday</source>
        <translation>Среда</translation>
    </message>
    <message>
        <source>Thursday</source>
        <translation>Четверг</translation>
    </message>
    <message>
        <source>Keyword</source>
        <translation>Ключевое слово</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Тип</translation>
    </message>
    <message>
        <source>Date Range</source>
        <translation>Диапазон дат</translation>
    </message>
    <message>
        <source>Customize</source>
        <translation>Настроить</translation>
    </message>
    <message>
        <source>Yesterday</source>
        <translation>Вчера</translation>
    </message>
    <message>
        <source>Last Week</source>
        <translation>Прошлая неделя</translation>
    </message>
    <message>
        <source>Last Month</source>
        <translation>Прошлый месяц</translation>
    </message>
    <message>
        <source>From</source>
        <translation>С</translation>
    </message>
    <message>
        <source>To</source>
        <translation>По</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Поиск</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Сбросить</translation>
    </message>
    <message>
        <source>No data </source>
        <translation>Нет данных </translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>item(s)</source>
        <translation>элемент(ов)</translation>
    </message>
    <message>
        <source>First Page</source>
        <translation>Первая страница</translation>
    </message>
    <message>
        <source>Previous %1 pages</source>
        <translation>Предыдущие %1 стр.</translation>
    </message>
    <message>
        <source>Last Page</source>
        <translation>Последняя страница</translation>
    </message>
    <message>
        <source>Next %1 pages</source>
        <translation>Следующие %1 стр.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>Загрузка...</translation>
    </message>
    <message>
        <source>Copy to</source>
        <translation>Копировать в</translation>
    </message>
    <message>
        <source>Copying file</source>
        <translation>Копирование файла</translation>
    </message>
    <message>
        <source>is less than</source>
        <translation>меньше</translation>
    </message>
    <message>
        <source>is greater than</source>
        <translation>больше</translation>
    </message>
    <message>
        <source>equals</source>
        <translation>равно</translation>
    </message>
    <message>
        <source>Any</source>
        <translation>Любой</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Папка</translation>
    </message>
    <message>
        <source>Any folder</source>
        <translation>Любая папка</translation>
    </message>
    <message>
        <source>Any file</source>
        <translation>Любой файл</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Размер</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Имя</translation>
    </message>
    <message>
        <source>Browse another backup task</source>
        <translation>Просмотреть другую задачу резервного копирования</translation>
    </message>
    <message>
        <source>No folders found.</source>
        <translation>Папки не найдены.</translation>
    </message>
    <message>
        <source>Symbolic link</source>
        <translation>Символическая ссылка</translation>
    </message>
    <message>
        <source>Modified Date</source>
        <translation>Дата изменения</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Файл</translation>
    </message>
    <message>
        <source>Failed to access the backup destination.</source>
        <translation>Не удалось получить доступ к месту назначения резервной копии.</translation>
    </message>
    <message>
        <source>Operation failed.</source>
        <translation>Операция не выполнена.</translation>
    </message>
    <message>
        <source>This action is not supported.</source>
        <translation>Это действие не поддерживается.</translation>
    </message>
    <message>
        <source>The available disk space on this device is insufficient.</source>
        <translation>Недостаточно свободного места на диске этого устройства.</translation>
    </message>
    <message>
        <source>The folder does not exist.</source>
        <translation>Папка не существует.</translation>
    </message>
    <message>
        <source>File or directory does not exist.</source>
        <translation>Файл или каталог не существует.</translation>
    </message>
    <message>
        <source>The backup destination does not exist.</source>
        <translation>Место назначения резервной копии не существует.</translation>
    </message>
    <message>
        <source>The backup destination is busy. Please try again later.</source>
        <translation>Место назначения резервной копии занято. Повторите попытку позже.</translation>
    </message>
    <message>
        <source>The specified folder does not exist on the backup destination.</source>
        <translation>Указанная папка не существует в месте назначения резервной копии.</translation>
    </message>
    <message>
        <source>Due to some previous erroneous operations, a rollback is required to protect your data. This operation will be performed automatically after the rollback.</source>
        <translation>Из-за предыдущих ошибочных операций для защиты ваших данных требуется откат. Эта операция будет выполнена автоматически после отката.</translation>
    </message>
    <message>
        <source>Cannot perform this operation because other operations are in process.</source>
        <translation>Невозможно выполнить эту операцию, так как выполняются другие операции.</translation>
    </message>
    <message>
        <source>Checking stored data... Please try again later.</source>
        <translation>Проверка сохранённых данных... Повторите попытку позже.</translation>
    </message>
    <message>
        <source>This task is temporarily unavailable. Please try again later.</source>
        <translation>Эта задача временно недоступна. Повторите попытку позже.</translation>
    </message>
    <message>
        <source>Cannot perform this operation because a backup task is in progress.</source>
        <translation>Невозможно выполнить эту операцию, так как выполняется задача резервного копирования.</translation>
    </message>
    <message>
        <source>Cannot perform this operation because a restore task is in progress.</source>
        <translation>Невозможно выполнить эту операцию, так как выполняется задача восстановления.</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>Пропустить</translation>
    </message>
    <message>
        <source>Insufficient privileges to access some subfolders under the destination shared folder. Please contact the destination administrator for assistance.</source>
        <translation>Недостаточно прав для доступа к некоторым вложенным папкам общей папки назначения. Обратитесь за помощью к администратору места назначения.</translation>
    </message>
    <message>
        <source>Permission denied.</source>
        <translation>Доступ запрещён.</translation>
    </message>
    <message>
        <source>Invalid password</source>
        <translation>Неверный пароль</translation>
    </message>
    <message>
        <source>Value of parameter is invalid.</source>
        <translation>Недопустимое значение параметра.</translation>
    </message>
    <message>
        <source>Never</source>
        <translation>Никогда</translation>
    </message>
    <message>
        <source>Enter password</source>
        <translation>Введите пароль</translation>
    </message>
    <message>
        <source>Copy to...</source>
        <translation>Копировать в...</translation>
    </message>
    <message>
        <source>Shared Folder</source>
        <translation>Общая папка</translation>
    </message>
    <message>
        <source>This desktop tool helps you browse and retrieve different versions of backup data created by Tessera Backup. Click the button below and open the .bkpi file in your backup target to start browsing.</source>
        <translation>Это настольное приложение помогает просматривать и извлекать разные версии резервных данных, созданных Tessera Backup. Нажмите кнопку ниже и откройте файл .bkpi в месте хранения резервной копии, чтобы начать просмотр.</translation>
    </message>
    <message>
        <source>Český</source>
        <translation>Český</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Применить</translation>
    </message>
    <message>
        <source>Shared folder corrupted</source>
        <translation>Общая папка повреждена</translation>
    </message>
    <message>
        <source>Overwrite</source>
        <translation>Перезаписать</translation>
    </message>
    <message>
        <source>File type not supported.</source>
        <translation>Тип файла не поддерживается.</translation>
    </message>
    <message>
        <source>繁體中文</source>
        <translation>繁體中文</translation>
    </message>
    <message>
        <source>No available backup versions.</source>
        <translation>Нет доступных версий резервной копии.</translation>
    </message>
    <message>
        <source>Saturday</source>
        <translation>Суббота</translation>
    </message>
    <message>
        <source>Friday</source>
        <translation>Пятница</translation>
    </message>
    <message>
        <source>minutes</source>
        <translation>мин.</translation>
    </message>
    <message>
        <source>Stored data on the backup destination are corrupted.</source>
        <translation>Данные, сохранённые в месте назначения резервной копии, повреждены.</translation>
    </message>
    <message>
        <source>简体中文</source>
        <translation>简体中文</translation>
    </message>
    <message>
        <source>The file/folder (%1) already exists.</source>
        <translation>Файл или папка (%1) уже существует.</translation>
    </message>
    <message>
        <source>Please restart %1 to apply the new language settings.</source>
        <translation>Перезапустите %1, чтобы применить новые языковые настройки.</translation>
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
        <translation>Системный по умолчанию</translation>
    </message>
    <message>
        <source>© %1 Ovrelle. All rights reserved.</source>
        <translation>© %1 Ovrelle. Все права защищены.</translation>
    </message>
    <message>
        <source>File corrupted</source>
        <translation>Файл повреждён</translation>
    </message>
    <message>
        <source>Folder attributes corrupted</source>
        <translation>Атрибуты папки повреждены</translation>
    </message>
    <message>
        <source>Partially copied the file/folder (%1).</source>
        <translation>Файл или папка (%1) скопированы частично.</translation>
    </message>
    <message>
        <source>seconds</source>
        <translation>сек.</translation>
    </message>
    <message>
        <source>Log in to your Ovrelle Cumulo Account</source>
        <translation>Войдите в свою учётную запись Ovrelle Cumulo</translation>
    </message>
    <message>
        <source>Last backup</source>
        <translation>Последнее резервное копирование</translation>
    </message>
    <message>
        <source>Logout</source>
        <translation>Выйти</translation>
    </message>
    <message>
        <source>Browse / Restore Cumulo Backup</source>
        <translation>Просмотр / восстановление резервной копии Cumulo</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>Длительность</translation>
    </message>
    <message>
        <source>Browse Local Backup</source>
        <translation>Обзор локальной резервной копии</translation>
    </message>
    <message>
        <source>hours</source>
        <translation>ч.</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Назад</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Далее</translation>
    </message>
    <message>
        <source>Destination corrupted</source>
        <translation>Место назначения повреждено</translation>
    </message>
    <message>
        <source>The server is under maintenance. Please try again later.</source>
        <translation>Сервер находится на обслуживании. Повторите попытку позже.</translation>
    </message>
    <message>
        <source>No active subscription found. Please check your subscriptions.</source>
        <translation>Активная подписка не найдена. Проверьте свои подписки.</translation>
    </message>
    <message>
        <source>Target linked by another task</source>
        <translation>Цель связана с другой задачей</translation>
    </message>
    <message>
        <source>Authentication failed. Please check your authentication credentials.</source>
        <translation>Ошибка проверки подлинности. Проверьте свои учётные данные.</translation>
    </message>
    <message>
        <source>Too many requests have been sent. Please try again later.</source>
        <translation>Отправлено слишком много запросов. Повторите попытку позже.</translation>
    </message>
    <message>
        <source>No response from the destination server. Please check your network status and try again later.</source>
        <translation>Нет ответа от сервера назначения. Проверьте состояние сети и повторите попытку позже.</translation>
    </message>
    <message>
        <source>No response from the destination server. Please check your network status, make sure the destination ports 443 and 8443 are available, and try again later.</source>
        <translation>Нет ответа от сервера назначения. Проверьте состояние сети, убедитесь, что порты назначения 443 и 8443 доступны, и повторите попытку позже.</translation>
    </message>
    <message>
        <source>Connection expired. Please sign in again.</source>
        <translation>Срок действия подключения истёк. Войдите снова.</translation>
    </message>
    <message>
        <source>Select your backup task</source>
        <translation>Выберите задачу резервного копирования</translation>
    </message>
    <message>
        <source>Insufficient privileges to access this destination shared folder. Please contact the destination administrator for assistance.</source>
        <translation>Недостаточно прав для доступа к этой общей папке назначения. Обратитесь за помощью к администратору места назначения.</translation>
    </message>
    <message>
        <source>The backup format of this target is not supported.</source>
        <translation>Формат резервной копии этой цели не поддерживается.</translation>
    </message>
    <message>
        <source>Some backup files are missing from the target folder.</source>
        <translation>В целевой папке отсутствуют некоторые файлы резервной копии.</translation>
    </message>
    <message>
        <source>The selected backup version does not exist.</source>
        <translation>Выбранная версия резервной копии не существует.</translation>
    </message>
    <message>
        <source>Insufficient privileges to access this shared folder. Please contact the system administrator for assistance.</source>
        <translation>Недостаточно прав для доступа к этой общей папке. Обратитесь за помощью к системному администратору.</translation>
    </message>
    <message>
        <source>Timeout. Please try again.</source>
        <translation>Время ожидания истекло. Повторите попытку.</translation>
    </message>
    <message>
        <source>Want to know more about Ovrelle Cumulo service?</source>
        <translation>Хотите узнать больше о службе Ovrelle Cumulo?</translation>
    </message>
    <message>
        <source>Browser default</source>
        <translation>Как в браузере</translation>
    </message>
    <message>
        <source>Local backup</source>
        <translation>Локальная резервная копия</translation>
    </message>
    <message>
        <source>Version incompatible. Please update Varnel to the latest version.</source>
        <translation>Несовместимая версия. Обновите Varnel до последней версии.</translation>
    </message>
    <message>
        <source>Ovrelle Varnel</source>
        <translation>Ovrelle Varnel</translation>
    </message>
    <message>
        <source>Welcome To Ovrelle Varnel</source>
        <translation>Добро пожаловать в Ovrelle Varnel</translation>
    </message>
    <message>
        <source>Terms of Service</source>
        <translation>Условия обслуживания</translation>
    </message>
    <message>
        <source>Privacy Statement</source>
        <translation>Заявление о конфиденциальности</translation>
    </message>
    <message>
        <source>Partially copied the file/folder (%1), error log is here(%2).</source>
        <translation>Файл или папка (%1) скопированы частично, журнал ошибок находится здесь (%2).</translation>
    </message>
    <message>
        <source>Browse backup in Ovrelle Cumulo Storage</source>
        <translation>Обзор резервных копий в Ovrelle Cumulo Storage</translation>
    </message>
    <message>
        <source>Cumulo Storage</source>
        <translation>Cumulo Storage</translation>
    </message>
    <message>
        <source>This desktop tool helps you browse and retrieve different versions of backup data created by Tessera Backup. Click the icon below to open the .bkpi file in your local disk or log in to Ovrelle Cumulo Storage and start browsing. For more details, please click the question mark at the upper right corner.</source>
        <translation>Это настольное приложение помогает просматривать и извлекать разные версии резервных данных, созданных Tessera Backup. Нажмите значок ниже, чтобы открыть файл .bkpi на локальном диске, или войдите в Ovrelle Cumulo Storage, чтобы начать просмотр. Подробнее — по щелчку на вопросительном знаке в правом верхнем углу.</translation>
    </message>
    <message>
        <source>Log file is missing or not writable. Can not provide more information.</source>
        <translation>Файл журнала отсутствует или недоступен для записи. Дополнительные сведения предоставить невозможно.</translation>
    </message>
    <message>
        <source>Cannot copy this shared folder. You can only copy files/folders within this shared folder.</source>
        <translation>Эту общую папку нельзя скопировать. Можно копировать только файлы и папки внутри этой общей папки.</translation>
    </message>
    <message>
        <source>Copied the file/folder (%1).</source>
        <translation>Файл или папка (%1) скопированы.</translation>
    </message>
    <message>
        <source>Could not set the attributes of these folders:</source>
        <translation>Не удалось установить атрибуты этих папок:</translation>
    </message>
    <message>
        <source>owner</source>
        <translation>владелец</translation>
    </message>
    <message>
        <source>permissions</source>
        <translation>права доступа</translation>
    </message>
    <message>
        <source>times</source>
        <translation>время</translation>
    </message>
    <message>
        <source>The selected file or folder is not a backup target.</source>
        <translation>Выбранный файл или папка не является целью резервного копирования.</translation>
    </message>
    <message>
        <source>Browse and Retrieve Backup Files</source>
        <translation>Просмотр и извлечение файлов резервных копий</translation>
    </message>
    <message>
        <source>Version: %1</source>
        <translation>Версия: %1</translation>
    </message>
</context>
</TS>
