<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="tr_TR" sourcelanguage="en_US">
<context>
    <name>global</name>
    <message>
        <source>Today</source>
        <translation>Bugün</translation>
    </message>
    <message>
        <source>April</source>
        <translation>Nisan</translation>
    </message>
    <message>
        <source>August</source>
        <translation>Ağustos</translation>
    </message>
    <message>
        <source>December</source>
        <translation>Aralık</translation>
    </message>
    <message>
        <source>February</source>
        <translation>Şubat</translation>
    </message>
    <message>
        <source>January</source>
        <translation>Ocak</translation>
    </message>
    <message>
        <source>July</source>
        <translation>Temmuz</translation>
    </message>
    <message>
        <source>June</source>
        <translation>Haziran</translation>
    </message>
    <message>
        <source>March</source>
        <translation>Mart</translation>
    </message>
    <message>
        <source>May</source>
        <translation>Mayıs</translation>
    </message>
    <message>
        <source>November</source>
        <translation>Kasım</translation>
    </message>
    <message>
        <source>October</source>
        <translation>Ekim</translation>
    </message>
    <message>
        <source>September</source>
        <translation>Eylül</translation>
    </message>
    <message>
        <source>Sunday</source>
        <translation>Pazar</translation>
    </message>
    <message>
        <source>Monday</source>
        <translation>Pazartesi</translation>
    </message>
    <message>
        <source>Tuesday</source>
        <translation>Salı</translation>
    </message>
    <message>
        <source>Wednesday</source>
        <translation>Çarşamba</translation>
    </message>
    <message>
        <source>Thursday</source>
        <translation>Perşembe</translation>
    </message>
    <message>
        <source>Keyword</source>
        <translation>Anahtar sözcük</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Tür</translation>
    </message>
    <message>
        <source>Date Range</source>
        <translation>Tarih aralığı</translation>
    </message>
    <message>
        <source>Customize</source>
        <translation>Özelleştir</translation>
    </message>
    <message>
        <source>Yesterday</source>
        <translation>Dün</translation>
    </message>
    <message>
        <source>Last Week</source>
        <translation>Geçen hafta</translation>
    </message>
    <message>
        <source>Last Month</source>
        <translation>Geçen ay</translation>
    </message>
    <message>
        <source>From</source>
        <translation>Başlangıç</translation>
    </message>
    <message>
        <source>To</source>
        <translation>Bitiş</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Ara</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Sıfırla</translation>
    </message>
    <message>
        <source>No data </source>
        <translation>Veri yok </translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>İptal</translation>
    </message>
    <message>
        <source>item(s)</source>
        <translation>öğe</translation>
    </message>
    <message>
        <source>First Page</source>
        <translation>İlk sayfa</translation>
    </message>
    <message>
        <source>Previous %1 pages</source>
        <translation>Önceki %1 sayfa</translation>
    </message>
    <message>
        <source>Last Page</source>
        <translation>Son sayfa</translation>
    </message>
    <message>
        <source>Next %1 pages</source>
        <translation>Sonraki %1 sayfa</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Tamam</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>Yükleniyor...</translation>
    </message>
    <message>
        <source>Copy to</source>
        <translation>Şuraya kopyala</translation>
    </message>
    <message>
        <source>Copying file</source>
        <translation>Dosya kopyalanıyor</translation>
    </message>
    <message>
        <source>is less than</source>
        <translation>şundan küçük</translation>
    </message>
    <message>
        <source>is greater than</source>
        <translation>şundan büyük</translation>
    </message>
    <message>
        <source>equals</source>
        <translation>eşittir</translation>
    </message>
    <message>
        <source>Any</source>
        <translation>Herhangi</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Klasör</translation>
    </message>
    <message>
        <source>Any folder</source>
        <translation>Herhangi bir klasör</translation>
    </message>
    <message>
        <source>Any file</source>
        <translation>Herhangi bir dosya</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Boyut</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Ad</translation>
    </message>
    <message>
        <source>Browse another backup task</source>
        <translation>Başka bir yedekleme görevine göz at</translation>
    </message>
    <message>
        <source>No folders found.</source>
        <translation>Klasör bulunamadı.</translation>
    </message>
    <message>
        <source>Symbolic link</source>
        <translation>Sembolik bağlantı</translation>
    </message>
    <message>
        <source>Modified Date</source>
        <translation>Değiştirilme tarihi</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Dosya</translation>
    </message>
    <message>
        <source>Failed to access the backup destination.</source>
        <translation>Yedekleme hedefine erişilemedi.</translation>
    </message>
    <message>
        <source>Operation failed.</source>
        <translation>İşlem başarısız oldu.</translation>
    </message>
    <message>
        <source>This action is not supported.</source>
        <translation>Bu eylem desteklenmiyor.</translation>
    </message>
    <message>
        <source>The available disk space on this device is insufficient.</source>
        <translation>Bu cihazdaki kullanılabilir disk alanı yetersiz.</translation>
    </message>
    <message>
        <source>The folder does not exist.</source>
        <translation>Klasör mevcut değil.</translation>
    </message>
    <message>
        <source>File or directory does not exist.</source>
        <translation>Dosya veya dizin mevcut değil.</translation>
    </message>
    <message>
        <source>The backup destination does not exist.</source>
        <translation>Yedekleme hedefi mevcut değil.</translation>
    </message>
    <message>
        <source>The backup destination is busy. Please try again later.</source>
        <translation>Yedekleme hedefi meşgul. Lütfen daha sonra tekrar deneyin.</translation>
    </message>
    <message>
        <source>The specified folder does not exist on the backup destination.</source>
        <translation>Belirtilen klasör yedekleme hedefinde mevcut değil.</translation>
    </message>
    <message>
        <source>Due to some previous erroneous operations, a rollback is required to protect your data. This operation will be performed automatically after the rollback.</source>
        <translation>Önceki hatalı işlemler nedeniyle verilerinizi korumak için geri alma gerekiyor. Bu işlem geri almadan sonra otomatik olarak gerçekleştirilecektir.</translation>
    </message>
    <message>
        <source>Cannot perform this operation because other operations are in process.</source>
        <translation>Başka işlemler devam ettiği için bu işlem gerçekleştirilemiyor.</translation>
    </message>
    <message>
        <source>Checking stored data... Please try again later.</source>
        <translation>Depolanan veriler denetleniyor... Lütfen daha sonra tekrar deneyin.</translation>
    </message>
    <message>
        <source>This task is temporarily unavailable. Please try again later.</source>
        <translation>Bu görev geçici olarak kullanılamıyor. Lütfen daha sonra tekrar deneyin.</translation>
    </message>
    <message>
        <source>Cannot perform this operation because a backup task is in progress.</source>
        <translation>Bir yedekleme görevi devam ettiği için bu işlem gerçekleştirilemiyor.</translation>
    </message>
    <message>
        <source>Cannot perform this operation because a restore task is in progress.</source>
        <translation>Bir geri yükleme görevi devam ettiği için bu işlem gerçekleştirilemiyor.</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>Atla</translation>
    </message>
    <message>
        <source>Insufficient privileges to access some subfolders under the destination shared folder. Please contact the destination administrator for assistance.</source>
        <translation>Hedef paylaşımlı klasörün bazı alt klasörlerine erişmek için yetkiler yetersiz. Lütfen yardım için hedef yöneticisine başvurun.</translation>
    </message>
    <message>
        <source>Permission denied.</source>
        <translation>İzin reddedildi.</translation>
    </message>
    <message>
        <source>Invalid password</source>
        <translation>Geçersiz parola</translation>
    </message>
    <message>
        <source>Value of parameter is invalid.</source>
        <translation>Parametre değeri geçersiz.</translation>
    </message>
    <message>
        <source>Never</source>
        <translation>Hiçbir zaman</translation>
    </message>
    <message>
        <source>Enter password</source>
        <translation>Parolayı girin</translation>
    </message>
    <message>
        <source>Copy to...</source>
        <translation>Şuraya kopyala...</translation>
    </message>
    <message>
        <source>Shared Folder</source>
        <translation>Paylaşımlı klasör</translation>
    </message>
    <message>
        <source>This desktop tool helps you browse and retrieve different versions of backup data created by Tessera Backup. Click the button below and open the .bkpi file in your backup target to start browsing.</source>
        <translation>Bu masaüstü aracı, Tessera Backup tarafından oluşturulan yedekleme verilerinin farklı sürümlerine göz atmanıza ve bunları almanıza yardımcı olur. Göz atmaya başlamak için aşağıdaki düğmeye tıklayın ve yedekleme hedefinizdeki .bkpi dosyasını açın.</translation>
    </message>
    <message>
        <source>Český</source>
        <translation>Český</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Uygula</translation>
    </message>
    <message>
        <source>Shared folder corrupted</source>
        <translation>Paylaşımlı klasör bozuk</translation>
    </message>
    <message>
        <source>Overwrite</source>
        <translation>Üzerine yaz</translation>
    </message>
    <message>
        <source>File type not supported.</source>
        <translation>Dosya türü desteklenmiyor.</translation>
    </message>
    <message>
        <source>繁體中文</source>
        <translation>繁體中文</translation>
    </message>
    <message>
        <source>No available backup versions.</source>
        <translation>Kullanılabilir yedekleme sürümü yok.</translation>
    </message>
    <message>
        <source>Saturday</source>
        <translation>Cumartesi</translation>
    </message>
    <message>
        <source>Friday</source>
        <translation>Cuma</translation>
    </message>
    <message>
        <source>minutes</source>
        <translation>dakika</translation>
    </message>
    <message>
        <source>Stored data on the backup destination are corrupted.</source>
        <translation>Yedekleme hedefinde depolanan veriler bozuk.</translation>
    </message>
    <message>
        <source>简体中文</source>
        <translation>简体中文</translation>
    </message>
    <message>
        <source>The file/folder (%1) already exists.</source>
        <translation>Dosya/klasör (%1) zaten mevcut.</translation>
    </message>
    <message>
        <source>Please restart %1 to apply the new language settings.</source>
        <translation>Yeni dil ayarlarını uygulamak için lütfen %1 uygulamasını yeniden başlatın.</translation>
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
        <translation>Sistem varsayılanı</translation>
    </message>
    <message>
        <source>© %1 Ovrelle. All rights reserved.</source>
        <translation>© %1 Ovrelle. Tüm hakları saklıdır.</translation>
    </message>
    <message>
        <source>File corrupted</source>
        <translation>Dosya bozuk</translation>
    </message>
    <message>
        <source>Folder attributes corrupted</source>
        <translation>Klasör öznitelikleri bozuk</translation>
    </message>
    <message>
        <source>Partially copied the file/folder (%1).</source>
        <translation>Dosya/klasör (%1) kısmen kopyalandı.</translation>
    </message>
    <message>
        <source>seconds</source>
        <translation>saniye</translation>
    </message>
    <message>
        <source>Log in to your Ovrelle Cumulo Account</source>
        <translation>Ovrelle Cumulo hesabınızda oturum açın</translation>
    </message>
    <message>
        <source>Last backup</source>
        <translation>Son yedekleme</translation>
    </message>
    <message>
        <source>Logout</source>
        <translation>Oturumu kapat</translation>
    </message>
    <message>
        <source>Browse / Restore Cumulo Backup</source>
        <translation>Cumulo yedeğine göz at / geri yükle</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>Süre</translation>
    </message>
    <message>
        <source>Browse Local Backup</source>
        <translation>Yerel yedeğe göz at</translation>
    </message>
    <message>
        <source>hours</source>
        <translation>saat</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Geri</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>İleri</translation>
    </message>
    <message>
        <source>Destination corrupted</source>
        <translation>Hedef bozuk</translation>
    </message>
    <message>
        <source>The server is under maintenance. Please try again later.</source>
        <translation>Sunucu bakımda. Lütfen daha sonra tekrar deneyin.</translation>
    </message>
    <message>
        <source>No active subscription found. Please check your subscriptions.</source>
        <translation>Etkin abonelik bulunamadı. Lütfen aboneliklerinizi denetleyin.</translation>
    </message>
    <message>
        <source>Target linked by another task</source>
        <translation>Hedef başka bir göreve bağlı</translation>
    </message>
    <message>
        <source>Authentication failed. Please check your authentication credentials.</source>
        <translation>Kimlik doğrulama başarısız oldu. Lütfen kimlik bilgilerinizi denetleyin.</translation>
    </message>
    <message>
        <source>Too many requests have been sent. Please try again later.</source>
        <translation>Çok fazla istek gönderildi. Lütfen daha sonra tekrar deneyin.</translation>
    </message>
    <message>
        <source>No response from the destination server. Please check your network status and try again later.</source>
        <translation>Hedef sunucudan yanıt yok. Lütfen ağ durumunuzu denetleyip daha sonra tekrar deneyin.</translation>
    </message>
    <message>
        <source>No response from the destination server. Please check your network status, make sure the destination ports 443 and 8443 are available, and try again later.</source>
        <translation>Hedef sunucudan yanıt yok. Lütfen ağ durumunuzu denetleyin, 443 ve 8443 numaralı hedef bağlantı noktalarının kullanılabilir olduğundan emin olun ve daha sonra tekrar deneyin.</translation>
    </message>
    <message>
        <source>Connection expired. Please sign in again.</source>
        <translation>Bağlantının süresi doldu. Lütfen yeniden oturum açın.</translation>
    </message>
    <message>
        <source>Select your backup task</source>
        <translation>Yedekleme görevinizi seçin</translation>
    </message>
    <message>
        <source>Insufficient privileges to access this destination shared folder. Please contact the destination administrator for assistance.</source>
        <translation>Bu hedef paylaşımlı klasöre erişmek için yetkiler yetersiz. Lütfen yardım için hedef yöneticisine başvurun.</translation>
    </message>
    <message>
        <source>The backup format of this target is not supported.</source>
        <translation>Bu hedefin yedekleme biçimi desteklenmiyor.</translation>
    </message>
    <message>
        <source>Some backup files are missing from the target folder.</source>
        <translation>Hedef klasörde bazı yedekleme dosyaları eksik.</translation>
    </message>
    <message>
        <source>The selected backup version does not exist.</source>
        <translation>Seçilen yedekleme sürümü mevcut değil.</translation>
    </message>
    <message>
        <source>Insufficient privileges to access this shared folder. Please contact the system administrator for assistance.</source>
        <translation>Bu paylaşımlı klasöre erişmek için yetkiler yetersiz. Lütfen yardım için sistem yöneticisine başvurun.</translation>
    </message>
    <message>
        <source>Timeout. Please try again.</source>
        <translation>Zaman aşımı. Lütfen tekrar deneyin.</translation>
    </message>
    <message>
        <source>Want to know more about Ovrelle Cumulo service?</source>
        <translation>Ovrelle Cumulo hizmeti hakkında daha fazla bilgi almak ister misiniz?</translation>
    </message>
    <message>
        <source>Browser default</source>
        <translation>Tarayıcı varsayılanı</translation>
    </message>
    <message>
        <source>Local backup</source>
        <translation>Yerel yedek</translation>
    </message>
    <message>
        <source>Version incompatible. Please update Varnel to the latest version.</source>
        <translation>Sürüm uyumsuz. Lütfen Varnel&apos;i en son sürüme güncelleyin.</translation>
    </message>
    <message>
        <source>Ovrelle Varnel</source>
        <translation>Ovrelle Varnel</translation>
    </message>
    <message>
        <source>Welcome To Ovrelle Varnel</source>
        <translation>Ovrelle Varnel&apos;e hoş geldiniz</translation>
    </message>
    <message>
        <source>Terms of Service</source>
        <translation>Hizmet Koşulları</translation>
    </message>
    <message>
        <source>Privacy Statement</source>
        <translation>Gizlilik Bildirimi</translation>
    </message>
    <message>
        <source>Partially copied the file/folder (%1), error log is here(%2).</source>
        <translation>Dosya/klasör (%1) kısmen kopyalandı, hata günlüğü burada (%2).</translation>
    </message>
    <message>
        <source>Browse backup in Ovrelle Cumulo Storage</source>
        <translation>Ovrelle Cumulo Storage&apos;daki yedeğe göz at</translation>
    </message>
    <message>
        <source>Cumulo Storage</source>
        <translation>Cumulo Storage</translation>
    </message>
    <message>
        <source>This desktop tool helps you browse and retrieve different versions of backup data created by Tessera Backup. Click the icon below to open the .bkpi file in your local disk or log in to Ovrelle Cumulo Storage and start browsing. For more details, please click the question mark at the upper right corner.</source>
        <translation>Bu masaüstü aracı, Tessera Backup tarafından oluşturulan yedekleme verilerinin farklı sürümlerine göz atmanıza ve bunları almanıza yardımcı olur. Yerel diskinizdeki .bkpi dosyasını açmak için aşağıdaki simgeye tıklayın veya göz atmaya başlamak için Ovrelle Cumulo Storage&apos;da oturum açın. Daha fazla bilgi için sağ üst köşedeki soru işaretine tıklayın.</translation>
    </message>
    <message>
        <source>Log file is missing or not writable. Can not provide more information.</source>
        <translation>Günlük dosyası eksik veya yazılabilir değil. Daha fazla bilgi sağlanamıyor.</translation>
    </message>
    <message>
        <source>Cannot copy this shared folder. You can only copy files/folders within this shared folder.</source>
        <translation>Bu paylaşımlı klasör kopyalanamaz. Yalnızca bu paylaşımlı klasördeki dosyaları/klasörleri kopyalayabilirsiniz.</translation>
    </message>
    <message>
        <source>Copied the file/folder (%1).</source>
        <translation>Dosya/klasör (%1) kopyalandı.</translation>
    </message>
    <message>
        <source>Could not set the attributes of these folders:</source>
        <translation>Bu klasörlerin öznitelikleri ayarlanamadı:</translation>
    </message>
    <message>
        <source>owner</source>
        <translation>sahip</translation>
    </message>
    <message>
        <source>permissions</source>
        <translation>izinler</translation>
    </message>
    <message>
        <source>times</source>
        <translation>zamanlar</translation>
    </message>
    <message>
        <source>The selected file or folder is not a backup target.</source>
        <translation>Seçilen dosya veya klasör bir yedekleme hedefi değil.</translation>
    </message>
    <message>
        <source>Browse and Retrieve Backup Files</source>
        <translation>Yedek dosyalarına göz atma ve geri alma</translation>
    </message>
    <message>
        <source>Version: %1</source>
        <translation>Sürüm: %1</translation>
    </message>
</context>
</TS>
