<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="th_TH" sourcelanguage="en_US">
<context>
    <name>global</name>
    <message>
        <source>Today</source>
        <translation>วันนี้</translation>
    </message>
    <message>
        <source>April</source>
        <translation>เมษายน</translation>
    </message>
    <message>
        <source>August</source>
        <translation>สิงหาคม</translation>
    </message>
    <message>
        <source>December</source>
        <translation>ธันวาคม</translation>
    </message>
    <message>
        <source>February</source>
        <translation>กุมภาพันธ์</translation>
    </message>
    <message>
        <source>January</source>
        <translation>มกราคม</translation>
    </message>
    <message>
        <source>July</source>
        <translation>กรกฎาคม</translation>
    </message>
    <message>
        <source>June</source>
        <translation>มิถุนายน</translation>
    </message>
    <message>
        <source>March</source>
        <translation>มีนาคม</translation>
    </message>
    <message>
        <source>May</source>
        <translation>พฤษภาคม</translation>
    </message>
    <message>
        <source>November</source>
        <translation>พฤศจิกายน</translation>
    </message>
    <message>
        <source>October</source>
        <translation>ตุลาคม</translation>
    </message>
    <message>
        <source>September</source>
        <translation>กันยายน</translation>
    </message>
    <message>
        <source>Sunday</source>
        <translation>วันอาทิตย์</translation>
    </message>
    <message>
        <source>Monday</source>
        <translation>วันจันทร์</translation>
    </message>
    <message>
        <source>Tuesday</source>
        <translation>วันอังคาร</translation>
    </message>
    <message>
        <source>Wednesday</source>
        <translation>วันพุธ</translation>
    </message>
    <message>
        <source>Thursday</source>
        <translation>วันพฤหัสบดี</translation>
    </message>
    <message>
        <source>Keyword</source>
        <translation>คำสำคัญ</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>ประเภท</translation>
    </message>
    <message>
        <source>Date Range</source>
        <translation>ช่วงวันที่</translation>
    </message>
    <message>
        <source>Customize</source>
        <translation>กำหนดเอง</translation>
    </message>
    <message>
        <source>Yesterday</source>
        <translation>เมื่อวาน</translation>
    </message>
    <message>
        <source>Last Week</source>
        <translation>สัปดาห์ที่แล้ว</translation>
    </message>
    <message>
        <source>Last Month</source>
        <translation>เดือนที่แล้ว</translation>
    </message>
    <message>
        <source>From</source>
        <translation>จาก</translation>
    </message>
    <message>
        <source>To</source>
        <translation>ถึง</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>ค้นหา</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>รีเซ็ต</translation>
    </message>
    <message>
        <source>No data </source>
        <translation>ไม่มีข้อมูล </translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>ยกเลิก</translation>
    </message>
    <message>
        <source>item(s)</source>
        <translation>รายการ</translation>
    </message>
    <message>
        <source>First Page</source>
        <translation>หน้าแรก</translation>
    </message>
    <message>
        <source>Previous %1 pages</source>
        <translation>%1 หน้าก่อนหน้า</translation>
    </message>
    <message>
        <source>Last Page</source>
        <translation>หน้าสุดท้าย</translation>
    </message>
    <message>
        <source>Next %1 pages</source>
        <translation>%1 หน้าถัดไป</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>ตกลง</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>กำลังโหลด...</translation>
    </message>
    <message>
        <source>Copy to</source>
        <translation>คัดลอกไปยัง</translation>
    </message>
    <message>
        <source>Copying file</source>
        <translation>กำลังคัดลอกไฟล์</translation>
    </message>
    <message>
        <source>is less than</source>
        <translation>น้อยกว่า</translation>
    </message>
    <message>
        <source>is greater than</source>
        <translation>มากกว่า</translation>
    </message>
    <message>
        <source>equals</source>
        <translation>เท่ากับ</translation>
    </message>
    <message>
        <source>Any</source>
        <translation>ใดก็ได้</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>โฟลเดอร์</translation>
    </message>
    <message>
        <source>Any folder</source>
        <translation>โฟลเดอร์ใดก็ได้</translation>
    </message>
    <message>
        <source>Any file</source>
        <translation>ไฟล์ใดก็ได้</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>ขนาด</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>ชื่อ</translation>
    </message>
    <message>
        <source>Browse another backup task</source>
        <translation>เรียกดูงานสำรองข้อมูลอื่น</translation>
    </message>
    <message>
        <source>No folders found.</source>
        <translation>ไม่พบโฟลเดอร์</translation>
    </message>
    <message>
        <source>Symbolic link</source>
        <translation>ลิงก์สัญลักษณ์</translation>
    </message>
    <message>
        <source>Modified Date</source>
        <translation>วันที่แก้ไข</translation>
    </message>
    <message>
        <source>File</source>
        <translation>ไฟล์</translation>
    </message>
    <message>
        <source>Failed to access the backup destination.</source>
        <translation>ไม่สามารถเข้าถึงปลายทางการสำรองข้อมูลได้</translation>
    </message>
    <message>
        <source>Operation failed.</source>
        <translation>การดำเนินการล้มเหลว</translation>
    </message>
    <message>
        <source>This action is not supported.</source>
        <translation>ไม่รองรับการกระทำนี้</translation>
    </message>
    <message>
        <source>The available disk space on this device is insufficient.</source>
        <translation>พื้นที่ดิสก์ที่ใช้ได้บนอุปกรณ์นี้ไม่เพียงพอ</translation>
    </message>
    <message>
        <source>The folder does not exist.</source>
        <translation>ไม่มีโฟลเดอร์นี้</translation>
    </message>
    <message>
        <source>File or directory does not exist.</source>
        <translation>ไม่มีไฟล์หรือไดเรกทอรีนี้</translation>
    </message>
    <message>
        <source>The backup destination does not exist.</source>
        <translation>ไม่มีปลายทางการสำรองข้อมูลนี้</translation>
    </message>
    <message>
        <source>The backup destination is busy. Please try again later.</source>
        <translation>ปลายทางการสำรองข้อมูลไม่ว่าง โปรดลองอีกครั้งในภายหลัง</translation>
    </message>
    <message>
        <source>The specified folder does not exist on the backup destination.</source>
        <translation>ไม่มีโฟลเดอร์ที่ระบุบนปลายทางการสำรองข้อมูล</translation>
    </message>
    <message>
        <source>Due to some previous erroneous operations, a rollback is required to protect your data. This operation will be performed automatically after the rollback.</source>
        <translation>เนื่องจากการดำเนินการที่ผิดพลาดก่อนหน้านี้ จำเป็นต้องย้อนกลับเพื่อปกป้องข้อมูลของคุณ การดำเนินการนี้จะทำโดยอัตโนมัติหลังจากการย้อนกลับ</translation>
    </message>
    <message>
        <source>Cannot perform this operation because other operations are in process.</source>
        <translation>ไม่สามารถดำเนินการนี้ได้เนื่องจากมีการดำเนินการอื่นอยู่</translation>
    </message>
    <message>
        <source>Checking stored data... Please try again later.</source>
        <translation>กำลังตรวจสอบข้อมูลที่จัดเก็บ... โปรดลองอีกครั้งในภายหลัง</translation>
    </message>
    <message>
        <source>This task is temporarily unavailable. Please try again later.</source>
        <translation>งานนี้ไม่พร้อมใช้งานชั่วคราว โปรดลองอีกครั้งในภายหลัง</translation>
    </message>
    <message>
        <source>Cannot perform this operation because a backup task is in progress.</source>
        <translation>ไม่สามารถดำเนินการนี้ได้เนื่องจากมีงานสำรองข้อมูลกำลังทำงานอยู่</translation>
    </message>
    <message>
        <source>Cannot perform this operation because a restore task is in progress.</source>
        <translation>ไม่สามารถดำเนินการนี้ได้เนื่องจากมีงานกู้คืนกำลังทำงานอยู่</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>ข้าม</translation>
    </message>
    <message>
        <source>Insufficient privileges to access some subfolders under the destination shared folder. Please contact the destination administrator for assistance.</source>
        <translation>สิทธิ์ไม่เพียงพอในการเข้าถึงโฟลเดอร์ย่อยบางโฟลเดอร์ในโฟลเดอร์ที่ใช้ร่วมกันปลายทาง โปรดติดต่อผู้ดูแลระบบปลายทางเพื่อขอความช่วยเหลือ</translation>
    </message>
    <message>
        <source>Permission denied.</source>
        <translation>ปฏิเสธการอนุญาต</translation>
    </message>
    <message>
        <source>Invalid password</source>
        <translation>รหัสผ่านไม่ถูกต้อง</translation>
    </message>
    <message>
        <source>Value of parameter is invalid.</source>
        <translation>ค่าพารามิเตอร์ไม่ถูกต้อง</translation>
    </message>
    <message>
        <source>Never</source>
        <translation>ไม่เคย</translation>
    </message>
    <message>
        <source>Enter password</source>
        <translation>ป้อนรหัสผ่าน</translation>
    </message>
    <message>
        <source>Copy to...</source>
        <translation>คัดลอกไปยัง...</translation>
    </message>
    <message>
        <source>Shared Folder</source>
        <translation>โฟลเดอร์ที่ใช้ร่วมกัน</translation>
    </message>
    <message>
        <source>This desktop tool helps you browse and retrieve different versions of backup data created by Tessera Backup. Click the button below and open the .bkpi file in your backup target to start browsing.</source>
        <translation>เครื่องมือเดสก์ท็อปนี้ช่วยให้คุณเรียกดูและเรียกคืนข้อมูลสำรองเวอร์ชันต่าง ๆ ที่สร้างโดย Tessera Backup คลิกปุ่มด้านล่างและเปิดไฟล์ .bkpi ในเป้าหมายการสำรองข้อมูลของคุณเพื่อเริ่มเรียกดู</translation>
    </message>
    <message>
        <source>Český</source>
        <translation>Český</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>ใช้</translation>
    </message>
    <message>
        <source>Shared folder corrupted</source>
        <translation>โฟลเดอร์ที่ใช้ร่วมกันเสียหาย</translation>
    </message>
    <message>
        <source>Overwrite</source>
        <translation>เขียนทับ</translation>
    </message>
    <message>
        <source>File type not supported.</source>
        <translation>ไม่รองรับประเภทไฟล์นี้</translation>
    </message>
    <message>
        <source>繁體中文</source>
        <translation>繁體中文</translation>
    </message>
    <message>
        <source>No available backup versions.</source>
        <translation>ไม่มีเวอร์ชันสำรองข้อมูลที่ใช้ได้</translation>
    </message>
    <message>
        <source>Saturday</source>
        <translation>วันเสาร์</translation>
    </message>
    <message>
        <source>Friday</source>
        <translation>วันศุกร์</translation>
    </message>
    <message>
        <source>minutes</source>
        <translation>นาที</translation>
    </message>
    <message>
        <source>Stored data on the backup destination are corrupted.</source>
        <translation>ข้อมูลที่จัดเก็บบนปลายทางการสำรองข้อมูลเสียหาย</translation>
    </message>
    <message>
        <source>简体中文</source>
        <translation>简体中文</translation>
    </message>
    <message>
        <source>The file/folder (%1) already exists.</source>
        <translation>ไฟล์/โฟลเดอร์ (%1) มีอยู่แล้ว</translation>
    </message>
    <message>
        <source>Please restart %1 to apply the new language settings.</source>
        <translation>โปรดเริ่ม %1 ใหม่เพื่อใช้การตั้งค่าภาษาใหม่</translation>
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
        <translation>ค่าเริ่มต้นของระบบ</translation>
    </message>
    <message>
        <source>© %1 Ovrelle. All rights reserved.</source>
        <translation>© %1 Ovrelle สงวนลิขสิทธิ์</translation>
    </message>
    <message>
        <source>File corrupted</source>
        <translation>ไฟล์เสียหาย</translation>
    </message>
    <message>
        <source>Folder attributes corrupted</source>
        <translation>แอตทริบิวต์ของโฟลเดอร์เสียหาย</translation>
    </message>
    <message>
        <source>Partially copied the file/folder (%1).</source>
        <translation>คัดลอกไฟล์/โฟลเดอร์ (%1) ได้เพียงบางส่วน</translation>
    </message>
    <message>
        <source>seconds</source>
        <translation>วินาที</translation>
    </message>
    <message>
        <source>Log in to your Ovrelle Cumulo Account</source>
        <translation>ลงชื่อเข้าใช้บัญชี Ovrelle Cumulo ของคุณ</translation>
    </message>
    <message>
        <source>Last backup</source>
        <translation>การสำรองข้อมูลล่าสุด</translation>
    </message>
    <message>
        <source>Logout</source>
        <translation>ออกจากระบบ</translation>
    </message>
    <message>
        <source>Browse / Restore Cumulo Backup</source>
        <translation>เรียกดู / กู้คืนข้อมูลสำรอง Cumulo</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>ระยะเวลา</translation>
    </message>
    <message>
        <source>Browse Local Backup</source>
        <translation>เรียกดูข้อมูลสำรองในเครื่อง</translation>
    </message>
    <message>
        <source>hours</source>
        <translation>ชั่วโมง</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>ย้อนกลับ</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>ถัดไป</translation>
    </message>
    <message>
        <source>Destination corrupted</source>
        <translation>ปลายทางเสียหาย</translation>
    </message>
    <message>
        <source>The server is under maintenance. Please try again later.</source>
        <translation>เซิร์ฟเวอร์อยู่ระหว่างการบำรุงรักษา โปรดลองอีกครั้งในภายหลัง</translation>
    </message>
    <message>
        <source>No active subscription found. Please check your subscriptions.</source>
        <translation>ไม่พบการสมัครใช้งานที่ใช้งานอยู่ โปรดตรวจสอบการสมัครใช้งานของคุณ</translation>
    </message>
    <message>
        <source>Target linked by another task</source>
        <translation>เป้าหมายถูกเชื่อมโยงกับงานอื่น</translation>
    </message>
    <message>
        <source>Authentication failed. Please check your authentication credentials.</source>
        <translation>การยืนยันตัวตนล้มเหลว โปรดตรวจสอบข้อมูลประจำตัวของคุณ</translation>
    </message>
    <message>
        <source>Too many requests have been sent. Please try again later.</source>
        <translation>มีการส่งคำขอมากเกินไป โปรดลองอีกครั้งในภายหลัง</translation>
    </message>
    <message>
        <source>No response from the destination server. Please check your network status and try again later.</source>
        <translation>ไม่มีการตอบสนองจากเซิร์ฟเวอร์ปลายทาง โปรดตรวจสอบสถานะเครือข่ายของคุณและลองอีกครั้งในภายหลัง</translation>
    </message>
    <message>
        <source>No response from the destination server. Please check your network status, make sure the destination ports 443 and 8443 are available, and try again later.</source>
        <translation>ไม่มีการตอบสนองจากเซิร์ฟเวอร์ปลายทาง โปรดตรวจสอบสถานะเครือข่ายของคุณ ตรวจสอบให้แน่ใจว่าพอร์ตปลายทาง 443 และ 8443 ใช้งานได้ แล้วลองอีกครั้งในภายหลัง</translation>
    </message>
    <message>
        <source>Connection expired. Please sign in again.</source>
        <translation>การเชื่อมต่อหมดอายุ โปรดลงชื่อเข้าใช้อีกครั้ง</translation>
    </message>
    <message>
        <source>Select your backup task</source>
        <translation>เลือกงานสำรองข้อมูลของคุณ</translation>
    </message>
    <message>
        <source>Insufficient privileges to access this destination shared folder. Please contact the destination administrator for assistance.</source>
        <translation>สิทธิ์ไม่เพียงพอในการเข้าถึงโฟลเดอร์ที่ใช้ร่วมกันปลายทางนี้ โปรดติดต่อผู้ดูแลระบบปลายทางเพื่อขอความช่วยเหลือ</translation>
    </message>
    <message>
        <source>The backup format of this target is not supported.</source>
        <translation>ไม่รองรับรูปแบบการสำรองข้อมูลของเป้าหมายนี้</translation>
    </message>
    <message>
        <source>Some backup files are missing from the target folder.</source>
        <translation>ไฟล์สำรองข้อมูลบางไฟล์หายไปจากโฟลเดอร์เป้าหมาย</translation>
    </message>
    <message>
        <source>The selected backup version does not exist.</source>
        <translation>ไม่มีเวอร์ชันสำรองข้อมูลที่เลือก</translation>
    </message>
    <message>
        <source>Insufficient privileges to access this shared folder. Please contact the system administrator for assistance.</source>
        <translation>สิทธิ์ไม่เพียงพอในการเข้าถึงโฟลเดอร์ที่ใช้ร่วมกันนี้ โปรดติดต่อผู้ดูแลระบบเพื่อขอความช่วยเหลือ</translation>
    </message>
    <message>
        <source>Timeout. Please try again.</source>
        <translation>หมดเวลา โปรดลองอีกครั้ง</translation>
    </message>
    <message>
        <source>Want to know more about Ovrelle Cumulo service?</source>
        <translation>ต้องการทราบข้อมูลเพิ่มเติมเกี่ยวกับบริการ Ovrelle Cumulo หรือไม่</translation>
    </message>
    <message>
        <source>Browser default</source>
        <translation>ค่าเริ่มต้นของเบราว์เซอร์</translation>
    </message>
    <message>
        <source>Local backup</source>
        <translation>ข้อมูลสำรองในเครื่อง</translation>
    </message>
    <message>
        <source>Version incompatible. Please update Varnel to the latest version.</source>
        <translation>เวอร์ชันเข้ากันไม่ได้ โปรดอัปเดต Varnel เป็นเวอร์ชันล่าสุด</translation>
    </message>
    <message>
        <source>Ovrelle Varnel</source>
        <translation>Ovrelle Varnel</translation>
    </message>
    <message>
        <source>Welcome To Ovrelle Varnel</source>
        <translation>ยินดีต้อนรับสู่ Ovrelle Varnel</translation>
    </message>
    <message>
        <source>Terms of Service</source>
        <translation>ข้อกำหนดในการให้บริการ</translation>
    </message>
    <message>
        <source>Privacy Statement</source>
        <translation>คำชี้แจงสิทธิ์ส่วนบุคคล</translation>
    </message>
    <message>
        <source>Partially copied the file/folder (%1), error log is here(%2).</source>
        <translation>คัดลอกไฟล์/โฟลเดอร์ (%1) ได้เพียงบางส่วน บันทึกข้อผิดพลาดอยู่ที่นี่ (%2)</translation>
    </message>
    <message>
        <source>Browse backup in Ovrelle Cumulo Storage</source>
        <translation>ข้อมูลสำรอง ใน Ovrelle Cumulo Storage</translation>
    </message>
    <message>
        <source>Cumulo Storage</source>
        <translation>Cumulo Storage</translation>
    </message>
    <message>
        <source>This desktop tool helps you browse and retrieve different versions of backup data created by Tessera Backup. Click the icon below to open the .bkpi file in your local disk or log in to Ovrelle Cumulo Storage and start browsing. For more details, please click the question mark at the upper right corner.</source>
        <translation>เครื่องมือเดสก์ท็อปนี้ช่วยให้คุณเรียกดูและเรียกคืนข้อมูลสำรองเวอร์ชันต่าง ๆ ที่สร้างโดย Tessera Backup คลิกไอคอนด้านล่างเพื่อเปิดไฟล์ .bkpi ในดิสก์ในเครื่องของคุณ หรือลงชื่อเข้าใช้ Ovrelle Cumulo Storage เพื่อเริ่มเรียกดู สำหรับรายละเอียดเพิ่มเติม โปรดคลิกเครื่องหมายคำถามที่มุมขวาบน</translation>
    </message>
    <message>
        <source>Log file is missing or not writable. Can not provide more information.</source>
        <translation>ไม่พบไฟล์บันทึกหรือไม่สามารถเขียนได้ ไม่สามารถให้ข้อมูลเพิ่มเติมได้</translation>
    </message>
    <message>
        <source>Cannot copy this shared folder. You can only copy files/folders within this shared folder.</source>
        <translation>ไม่สามารถคัดลอกโฟลเดอร์ที่ใช้ร่วมกันนี้ได้ คุณคัดลอกได้เฉพาะไฟล์/โฟลเดอร์ภายในโฟลเดอร์ที่ใช้ร่วมกันนี้เท่านั้น</translation>
    </message>
    <message>
        <source>Copied the file/folder (%1).</source>
        <translation>คัดลอกไฟล์/โฟลเดอร์ (%1) แล้ว</translation>
    </message>
    <message>
        <source>Could not set the attributes of these folders:</source>
        <translation>ไม่สามารถตั้งค่าแอตทริบิวต์ของโฟลเดอร์เหล่านี้:</translation>
    </message>
    <message>
        <source>owner</source>
        <translation>เจ้าของ</translation>
    </message>
    <message>
        <source>permissions</source>
        <translation>สิทธิ์</translation>
    </message>
    <message>
        <source>times</source>
        <translation>เวลา</translation>
    </message>
    <message>
        <source>The selected file or folder is not a backup target.</source>
        <translation>ไฟล์หรือโฟลเดอร์ที่เลือกไม่ใช่เป้าหมายการสำรองข้อมูล</translation>
    </message>
    <message>
        <source>Browse and Retrieve Backup Files</source>
        <translation>เรียกดูและดึงไฟล์ข้อมูลสำรองกลับมา</translation>
    </message>
    <message>
        <source>Version: %1</source>
        <translation>เวอร์ชัน: %1</translation>
    </message>
</context>
</TS>
