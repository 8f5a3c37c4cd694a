<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR" sourcelanguage="en_US">
<context>
    <name>global</name>
    <message>
        <source>Today</source>
        <translation>오늘</translation>
    </message>
    <message>
        <source>April</source>
        <translation>4월</translation>
    </message>
    <message>
        <source>August</source>
        <translation>8월</translation>
    </message>
    <message>
        <source>December</source>
        <translation>12월</translation>
    </message>
    <message>
        <source>February</source>
        <translation>2월</translation>
    </message>
    <message>
        <source>January</source>
        <translation>1월</translation>
    </message>
    <message>
        <source>July</source>
        <translation>7월</translation>
    </message>
    <message>
        <source>June</source>
        <translation>6월</translation>
    </message>
    <message>
        <source>March</source>
        <translation>3월</translation>
    </message>
    <message>
        <source>May</source>
        <translation>5월</translation>
    </message>
    <message>
        <source>November</source>
        <translation>11월</translation>
    </message>
    <message>
        <source>October</source>
        <translation>10월</translation>
    </message>
    <message>
        <source>September</source>
        <translation>9월</translation>
    </message>
    <message>
        <source>Sunday</source>
        <translation>일요일</translation>
    </message>
    <message>
        <source>Monday</source>
        <translation>월요일</translation>
    </message>
    <message>
        <source>Tuesday</source>
        <translation>화요일</translation>
    </message>
    <message>
        <source>Wednesday</source>
        <translation>수요일</translation>
    </message>
    <message>
        <source>Thursday</source>
        <translation>목요일</translation>
    </message>
    <message>
        <source>Keyword</source>
        <translation>키워드</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>유형</translation>
    </message>
    <message>
        <source>Date Range</source>
        <translation>날짜 범위</translation>
    </message>
    <message>
        <source>Customize</source>
        <translation>사용자 지정</translation>
    </message>
    <message>
        <source>Yesterday</source>
        <translation>어제</translation>
    </message>
    <message>
        <source>Last Week</source>
        <translation>지난주</translation>
    </message>
    <message>
        <source>Last Month</source>
        <translation>지난달</translation>
    </message>
    <message>
        <source>From</source>
        <translation>시작</translation>
    </message>
    <message>
        <source>To</source>
        <translation>종료</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>검색</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>재설정</translation>
    </message>
    <message>
        <source>No data </source>
        <translation>데이터 없음 </translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>취소</translation>
    </message>
    <message>
        <source>item(s)</source>
        <translation>개 항목</translation>
    </message>
    <message>
        <source>First Page</source>
        <translation>첫 페이지</translation>
    </message>
    <message>
        <source>Previous %1 pages</source>
        <translation>이전 %1 페이지</translation>
    </message>
    <message>
        <source>Last Page</source>
        <translation>마지막 페이지</translation>
    </message>
    <message>
        <source>Next %1 pages</source>
        <translation>다음 %1 페이지</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>확인</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>불러오는 중...</translation>
    </message>
    <message>
        <source>Copy to</source>
        <translation>복사 위치</translation>
    </message>
    <message>
        <source>Copying file</source>
        <translation>파일 복사 중</translation>
    </message>
    <message>
        <source>is less than</source>
        <translation>보다 작음</translation>
    </message>
    <message>
        <source>is greater than</source>
        <translation>보다 큼</translation>
    </message>
    <message>
        <source>equals</source>
        <translation>같음</translation>
    </message>
    <message>
        <source>Any</source>
        <translation>모두</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>폴더</translation>
    </message>
    <message>
        <source>Any folder</source>
        <translation>모든 폴더</translation>
    </message>
    <message>
        <source>Any file</source>
        <translation>모든 파일</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>크기</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>이름</translation>
    </message>
    <message>
        <source>Browse another backup task</source>
        <translation>다른 백업 작업 찾아보기</translation>
    </message>
    <message>
        <source>No folders found.</source>
        <translation>폴더를 찾을 수 없습니다.</translation>
    </message>
    <message>
        <source>Symbolic link</source>
        <translation>심볼릭 링크</translation>
    </message>
    <message>
        <source>Modified Date</source>
        <translation>수정한 날짜</translation>
    </message>
    <message>
        <source>File</source>
        <translation>파일</translation>
    </message>
    <message>
        <source>Failed to access the backup destination.</source>
        <translation>백업 대상에 액세스하지 못했습니다.</translation>
    </message>
    <message>
        <source>Operation failed.</source>
        <translation>작업에 실패했습니다.</translation>
    </message>
    <message>
        <source>This action is not supported.</source>
        <translation>이 작업은 지원되지 않습니다.</translation>
    </message>
    <message>
        <source>The available disk space on this device is insufficient.</source>
        <translation>이 장치의 사용 가능한 디스크 공간이 부족합니다.</translation>
    </message>
    <message>
        <source>The folder does not exist.</source>
        <translation>폴더가 존재하지 않습니다.</translation>
    </message>
    <message>
        <source>File or directory does not exist.</source>
        <translation>파일 또는 디렉터리가 존재하지 않습니다.</translation>
    </message>
    <message>
        <source>The backup destination does not exist.</source>
        <translation>백업 대상이 존재하지 않습니다.</translation>
    </message>
    <message>
        <source>The backup destination is busy. Please try again later.</source>
        <translation>백업 대상이 사용 중입니다. 나중에 다시 시도하십시오.</translation>
    </message>
    <message>
        <source>The specified folder does not exist on the backup destination.</source>
        <translation>지정한 폴더가 백업 대상에 존재하지 않습니다.</translation>
    </message>
    <message>
        <source>Due to some previous erroneous operations, a rollback is required to protect your data. This operation will be performed automatically after the rollback.</source>
        <translation>이전의 잘못된 작업으로 인해 데이터를 보호하려면 롤백이 필요합니다. 이 작업은 롤백 후 자동으로 수행됩니다.</translation>
    </message>
    <message>
        <source>Cannot perform this operation because other operations are in process.</source>
        <translation>다른 작업이 진행 중이므로 이 작업을 수행할 수 없습니다.</translation>
    </message>
    <message>
        <source>Checking stored data... Please try again later.</source>
        <translation>저장된 데이터를 확인하는 중... 나중에 다시 시도하십시오.</translation>
    </message>
    <message>
        <source>This task is temporarily unavailable. Please try again later.</source>
        <translation>이 작업은 일시적으로 사용할 수 없습니다. 나중에 다시 시도하십시오.</translation>
    </message>
    <message>
        <source>Cannot perform this operation because a backup task is in progress.</source>
        <translation>백업 작업이 진행 중이므로 이 작업을 수행할 수 없습니다.</translation>
    </message>
    <message>
        <source>Cannot perform this operation because a restore task is in progress.</source>
        <translation>복원 작업이 진행 중이므로 이 작업을 수행할 수 없습니다.</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>건너뛰기</translation>
    </message>
    <message>
        <source>Insufficient privileges to access some subfolders under the destination shared folder. Please contact the destination administrator for assistance.</source>
        <translation>대상 공유 폴더의 일부 하위 폴더에 액세스할 권한이 없습니다. 대상 관리자에게 문의하십시오.</translation>
    </message>
    <message>
        <source>Permission denied.</source>
        <translation>권한이 거부되었습니다.</translation>
    </message>
    <message>
        <source>Invalid password</source>
        <translation>잘못된 암호</translation>
    </message>
    <message>
        <source>Value of parameter is invalid.</source>
        <translation>매개변수 값이 잘못되었습니다.</translation>
    </message>
    <message>
        <source>Never</source>
        <translation>안 함</translation>
    </message>
    <message>
        <source>Enter password</source>
        <translation>암호 입력</translation>
    </message>
    <message>
        <source>Copy to...</source>
        <translation>복사 위치...</translation>
    </message>
    <message>
        <source>Shared Folder</source>
        <translation>공유 폴더</translation>
    </message>
    <message>
        <source>This desktop tool helps you browse and retrieve different versions of backup data created by Tessera Backup. Click the button below and open the .bkpi file in your backup target to start browsing.</source>
        <translation>이 데스크톱 도구를 사용하면 Tessera Backup으로 만든 백업 데이터의 여러 버전을 찾아보고 가져올 수 있습니다. 아래 버튼을 클릭하고 백업 대상의 .bkpi 파일을 열어 찾아보기를 시작하십시오.</translation>
    </message>
    <message>
        <source>Český</source>
        <translation>Český</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>적용</translation>
    </message>
    <message>
        <source>Shared folder corrupted</source>
        <translation>공유 폴더 손상됨</translation>
    </message>
    <message>
        <source>Overwrite</source>
        <translation>덮어쓰기</translation>
    </message>
    <message>
        <source>File type not supported.</source>
        <translation>지원되지 않는 파일 유형입니다.</translation>
    </message>
    <message>
        <source>繁體中文</source>
        <translation>繁體中文</translation>
    </message>
    <message>
        <source>No available backup versions.</source>
        <translation>사용 가능한 백업 버전이 없습니다.</translation>
    </message>
    <message>
        <source>Saturday</source>
        <translation>토요일</translation>
    </message>
    <message>
        <source>Friday</source>
        <translation>금요일</translation>
    </message>
    <message>
        <source>minutes</source>
        <translation>분</translation>
    </message>
    <message>
        <source>Stored data on the backup destination are corrupted.</source>
        <translation>백업 대상에 저장된 데이터가 손상되었습니다.</translation>
    </message>
    <message>
        <source>简体中文</source>
        <translation>简体中文</translation>
    </message>
    <message>
        <source>The file/folder (%1) already exists.</source>
        <translation>파일/폴더(%1)가 이미 존재합니다.</translation>
    </message>
    <message>
        <source>Please restart %1 to apply the new language settings.</source>
        <translation>새 언어 설정을 적용하려면 %1을(를) 다시 시작하십시오.</translation>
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
        <translation>시스템 기본값</translation>
    </message>
    <message>
        <source>© %1 Ovrelle. All rights reserved.</source>
        <translation>© %1 Ovrelle. 모든 권리 보유.</translation>
    </message>
    <message>
        <source>File corrupted</source>
        <translation>파일 손상됨</translation>
    </message>
    <message>
        <source>Folder attributes corrupted</source>
        <translation>폴더 속성 손상됨</translation>
    </message>
    <message>
        <source>Partially copied the file/folder (%1).</source>
        <translation>파일/폴더(%1)가 일부만 복사되었습니다.</translation>
    </message>
    <message>
        <source>seconds</source>
        <translation>초</translation>
    </message>
    <message>
        <source>Log in to your Ovrelle Cumulo Account</source>
        <translation>Ovrelle Cumulo 계정에 로그인</translation>
    </message>
    <message>
        <source>Last backup</source>
        <translation>마지막 백업</translation>
    </message>
    <message>
        <source>Logout</source>
        <translation>로그아웃</translation>
    </message>
    <message>
        <source>Browse / Restore Cumulo Backup</source>
        <translation>Cumulo 백업 찾아보기 / 복원</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>소요 시간</translation>
    </message>
    <message>
        <source>Browse Local Backup</source>
        <translation>로컬 백업 찾아보기</translation>
    </message>
    <message>
        <source>hours</source>
        <translation>시간</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>뒤로</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>다음</translation>
    </message>
    <message>
        <source>Destination corrupted</source>
        <translation>대상 손상됨</translation>
    </message>
    <message>
        <source>The server is under maintenance. Please try again later.</source>
        <translation>서버가 유지 관리 중입니다. 나중에 다시 시도하십시오.</translation>
    </message>
    <message>
        <source>No active subscription found. Please check your subscriptions.</source>
        <translation>활성 구독을 찾을 수 없습니다. 구독을 확인하십시오.</translation>
    </message>
    <message>
        <source>Target linked by another task</source>
        <translation>대상이 다른 작업에 연결되어 있음</translation>
    </message>
    <message>
        <source>Authentication failed. Please check your authentication credentials.</source>
        <translation>인증에 실패했습니다. 인증 자격 증명을 확인하십시오.</translation>
    </message>
    <message>
        <source>Too many requests have been sent. Please try again later.</source>
        <translation>요청을 너무 많이 보냈습니다. 나중에 다시 시도하십시오.</translation>
    </message>
    <message>
        <source>No response from the destination server. Please check your network status and try again later.</source>
        <translation>대상 서버에서 응답이 없습니다. 네트워크 상태를 확인하고 나중에 다시 시도하십시오.</translation>
    </message>
    <message>
        <source>No response from the destination server. Please check your network status, make sure the destination ports 443 and 8443 are available, and try again later.</source>
        <translation>대상 서버에서 응답이 없습니다. 네트워크 상태를 확인하고 대상 포트 443 및 8443을 사용할 수 있는지 확인한 후 나중에 다시 시도하십시오.</translation>
    </message>
    <message>
        <source>Connection expired. Please sign in again.</source>
        <translation>연결이 만료되었습니다. 다시 로그인하십시오.</translation>
    </message>
    <message>
        <source>Select your backup task</source>
        <translation>백업 작업 선택</translation>
    </message>
    <message>
        <source>Insufficient privileges to access this destination shared folder. Please contact the destination administrator for assistance.</source>
        <translation>이 대상 공유 폴더에 액세스할 권한이 없습니다. 대상 관리자에게 문의하십시오.</translation>
    </message>
    <message>
        <source>The backup format of this target is not supported.</source>
        <translation>이 대상의 백업 형식은 지원되지 않습니다.</translation>
    </message>
    <message>
        <source>Some backup files are missing from the target folder.</source>
        <translation>대상 폴더에서 일부 백업 파일이 누락되었습니다.</translation>
    </message>
    <message>
        <source>The selected backup version does not exist.</source>
        <translation>선택한 백업 버전이 존재하지 않습니다.</translation>
    </message>
    <message>
        <source>Insufficient privileges to access this shared folder. Please contact the system administrator for assistance.</source>
        <translation>이 공유 폴더에 액세스할 권한이 없습니다. 시스템 관리자에게 문의하십시오.</translation>
    </message>
    <message>
        <source>Timeout. Please try again.</source>
        <translation>시간이 초과되었습니다. 다시 시도하십시오.</translation>
    </message>
    <message>
        <source>Want to know more about Ovrelle Cumulo service?</source>
        <translation>Ovrelle Cumulo 서비스에 대해 더 알고 싶으십니까?</translation>
    </message>
    <message>
        <source>Browser default</source>
        <translation>브라우저 기본값</translation>
    </message>
    <message>
        <source>Local backup</source>
        <translation>로컬 백업</translation>
    </message>
    <message>
        <source>Version incompatible. Please update Varnel to the latest version.</source>
        <translation>버전이 호환되지 않습니다. Varnel을 최신 버전으로 업데이트하십시오.</translation>
    </message>
    <message>
        <source>Ovrelle Varnel</source>
        <translation>Ovrelle Varnel</translation>
    </message>
    <message>
        <source>Welcome To Ovrelle Varnel</source>
        <translation>Ovrelle Varnel에 오신 것을 환영합니다</translation>
    </message>
    <message>
        <source>Terms of Service</source>
        <translation>서비스 약관</translation>
    </message>
    <message>
        <source>Privacy Statement</source>
        <translation>개인정보 보호정책</translation>
    </message>
    <message>
        <source>Partially copied the file/folder (%1), error log is here(%2).</source>
        <translation>파일/폴더(%1)가 일부만 복사되었습니다. 오류 로그 위치: (%2)</translation>
    </message>
    <message>
        <source>Browse backup in Ovrelle Cumulo Storage</source>
        <translation>Ovrelle Cumulo Storage의 백업 찾아보기</translation>
    </message>
    <message>
        <source>Cumulo Storage</source>
        <translation>Cumulo Storage</translation>
    </message>
    <message>
        <source>This desktop tool helps you browse and retrieve different versions of backup data created by Tessera Backup. Click the icon below to open the .bkpi file in your local disk or log in to Ovrelle Cumulo Storage and start browsing. For more details, please click the question mark at the upper right corner.</source>
        <translation>이 데스크톱 도구를 사용하면 Tessera Backup으로 만든 백업 데이터의 여러 버전을 찾아보고 가져올 수 있습니다. 아래 아이콘을 클릭하여 로컬 디스크의 .bkpi 파일을 열거나 Ovrelle Cumulo Storage에 로그인하여 찾아보기를 시작하십시오. 자세한 내용은 오른쪽 위의 물음표를 클릭하십시오.</translation>
    </message>
    <message>
        <source>Log file is missing or not writable. Can not provide more information.</source>
        <translation>로그 파일이 없거나 쓸 수 없습니다. 더 이상의 정보를 제공할 수 없습니다.</translation>
    </message>
    <message>
        <source>Cannot copy this shared folder. You can only copy files/folders within this shared folder.</source>
        <translation>이 공유 폴더는 복사할 수 없습니다. 이 공유 폴더 안의 파일/폴더만 복사할 수 있습니다.</translation>
    </message>
    <message>
        <source>Copied the file/folder (%1).</source>
        <translation>파일/폴더(%1)를 복사했습니다.</translation>
    </message>
    <message>
        <source>Could not set the attributes of these folders:</source>
        <translation>다음 폴더의 속성을 설정할 수 없습니다:</translation>
    </message>
    <message>
        <source>owner</source>
        <translation>소유자</translation>
    </message>
    <message>
        <source>permissions</source>
        <translation>권한</translation>
    </message>
    <message>
        <source>times</source>
        <translation>시간</translation>
    </message>
    <message>
        <source>The selected file or folder is not a backup target.</source>
        <translation>선택한 파일 또는 폴더는 백업 대상이 아닙니다.</translation>
    </message>
    <message>
        <source>Browse and Retrieve Backup Files</source>
        <translation>백업 파일 찾아보기 및 가져오기</translation>
    </message>
    <message>
        <source>Version: %1</source>
        <translation>버전: %1</translation>
    </message>
</context>
</TS>
