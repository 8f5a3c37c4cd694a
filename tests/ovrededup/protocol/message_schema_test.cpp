// The restore road's messages on the wire: exact bytes of what the senders
// write, what a receiver refuses, and the names that log lines print.

#include <google/protobuf/descriptor.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "cloud_downloader.pb.h"
#include "dbinfo.pb.h"
#include "fileinfo.pb.h"
#include "header.pb.h"
#include "ovrededup/core/log_tail.h"
#include "ovrededup/protocol/protobuf_log.h"
#include "soft_version.pb.h"

namespace {

// Builds raw bytes from ints so wire images can be written byte by byte; values above 127, such as
// 0xC8, keep their low eight bits through the char cast.
std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values) {
        out.push_back(static_cast<char>(v));
    }
    return out;
}

// Serializes a message and flags a failed serialization with the message's type name, so
// golden-byte checks compare against the bytes actually produced.
std::string wire(const google::protobuf::Message& message)
{
    std::string out;
    EXPECT_TRUE(message.SerializeToString(&out)) << message.GetTypeName();
    return out;
}

// Builds a worker header; withDetail calls mutable_err_info only to make an empty err_info
// present, which adds an empty embedded field to the wire image.
CloudDownloadHeader header(CloudDownloadHeader::Command cmd, bool isReq, Header_Result ret, bool withDetail)
{
    CloudDownloadHeader h;
    h.set_cmd(cmd);
    h.set_is_req(isReq);
    h.set_ret(ret);
    if (withDetail) {
        h.mutable_err_info();
    }
    return h;
}

DBInfo dbInfo(int type, const std::string& name)
{
    DBInfo db;
    db.set_type(type);
    db.set_name(name);
    return db;
}

}  // namespace

// Result values run without gaps from 0 to 83. Each has the listed name and parses back to its
// number, while -1, 84 and 200 are invalid and get an empty name. The descriptor's count of 84
// rules out any further values. The list position is the number, so ST_CANCEL at index 19 is the
// 0x13 seen in the worker golden bytes.
TEST(HeaderResult, EveryValueHasItsName)
{
    const std::vector<std::string> names = {
        "ST_SUCCESS", "ST_UNKNOWN", "ST_NOT_FOUND", "ST_ACCESS_DENIED", "ST_NOT_SUPPORTED", "ST_BAD_PARAM",
        "ST_DB_NOT_PREPARED", "ST_DB_NOT_SYNC", "ST_IS_NOT_DIR", "ST_BUFSIZE_NOT_ENOUGH", "ST_IS_EXIST",
        "ST_DB_NOT_LOAD", "ST_SEE_RETURN_VAL", "ST_DB_BROKEN", "ST_VOLUME_NOT_AVAILABLE", "ST_TARGET_ROLLBACK",
        "ST_TARGET_NEED_ROLLBACK", "ST_TARGET_BUSY", "ST_AUTH_FAILED", "ST_CANCEL", "ST_ILLEGAL_CANCEL",
        "ST_CONNECT_FAILED", "ST_CONNECT_DNS_FAILED", "ST_TASK_NOT_LOAD", "ST_TASK_NOT_GET", "ST_APP_NOT_EXPORT",
        "ST_CONFIG_NOT_EXPORT", "ST_PATH_NOT_ADD", "ST_PATH_NOT_GET", "ST_TARGET_LINKKEY_NOT_MATCH",
        "ST_VERSION_NOT_COMPLETE", "ST_CLIENT_VERSION_NOT_SUPPORT", "ST_SERVER_VERSION_NOT_SUPPORT", "ST_TIMEOUT",
        "ST_CONNECT_CLOSED", "ST_NOT_COMPLETE", "ST_AUTH_BLOCKED", "ST_SPACE_NOT_ENOUGH", "ST_AUTH_NOT_ALLOW",
        "ST_TARGET_CHECKING", "ST_TARGET_BROKEN", "ST_NO_TARGET_PERMISSION", "ST_NO_REPO_PERMISSION",
        "ST_NO_APP_PERMISSION", "ST_NOT_SUPPORT_SSL", "ST_SSL_VERIFY_FAILED", "ST_VERSION_LOCKED",
        "ST_SERVICE_NOT_READY", "ST_QUOTA_NOT_ENOUGH", "ST_NO_FILE_PERMISSION", "ST_FILE_NOT_EXIST",
        "ST_TIME_SKEW", "ST_NAME_TOO_LONG", "ST_NOT_TARGET_OWNER", "ST_DISK_IO_ERROR", "ST_PARTIAL",
        "ST_DETECT_BAD", "ST_REQUESTS_TOO_MANY", "ST_SUSPEND", "ST_NO_SUCH_VERSION", "ST_INVALID_ON_SUSPEND_TASK",
        "ST_CONNECT_MTU_WRONG", "ST_FS_READ_ONLY", "ST_SERVER_UNDER_MAINTENANCE", "ST_TARGET_UNIKEY_NOT_MATCH",
        "ST_NO_ACTIVE_SUBSCRIPTION", "ST_SHARE_NOT_EXIST", "ST_UNENCRYPTED_TRANSMISSION_NOT_SUPPORT",
        "ST_ENCRYPTION_SHARE_UNMOUNT", "ST_SSL_VERIFY_HOSTNAME_NOT_MATCH", "ST_SSL_VERIFY_EXPIRED",
        "ST_SSL_VERIFY_UNKNOWN_SIGNATURE", "ST_SSL_VERIFY_NEW_HOSTNAME_NOT_MATCH", "ST_SSL_VERIFY_NEW_EXPIRED",
        "ST_SSL_VERIFY_NEW_UNKNOWN_SIGNATURE", "ST_OBJECT_IN_GLACIER", "ST_NOT_DOWNLOADABLE",
        "ST_SERVER_INTERNAL_ERROR", "ST_NEED_INTEGRITY_CHECK", "ST_CLOUD_NOT_SYNC_NEWER", "ST_CLOUD_NOT_SYNC_OLDER",
        "ST_TRANSFER_UNKNOWN", "ST_EXCEED_EXT4_MAX_FILE_SIZE", "ST_CLOUD_NOT_SUPPORT_ACD",
    };
    ASSERT_EQ(names.size(), 84u);
    for (int value = 0; value < 84; ++value) {
        EXPECT_TRUE(Header_Result_IsValid(value)) << value;
        EXPECT_EQ(Header_Result_Name(value), names[static_cast<size_t>(value)]) << value;
        Header_Result parsed;
        ASSERT_TRUE(Header_Result_Parse(names[static_cast<size_t>(value)], &parsed)) << names[static_cast<size_t>(value)];
        EXPECT_EQ(parsed, value);
    }
    for (int outside : {-1, 84, 200}) {
        EXPECT_FALSE(Header_Result_IsValid(outside)) << outside;
        EXPECT_EQ(Header_Result_Name(outside), "") << outside;
    }
    EXPECT_EQ(Header_Result_descriptor()->value_count(), 84);
}

// Commands run from 1 to 52, so the list index is the value minus one, and 0 and 53 are invalid.
// For ResumeStatus, 0 and 4 are invalid, NOT_RESUMABLE is 1 and RESUMABLE is 3.
TEST(HeaderResult, CommandAndResumeEnums)
{
    const std::vector<std::string> commands = {
        "CMD_NEGOCIATE", "CMD_BACKUP_BEGIN", "CMD_BACKUP_END", "CMD_GET_CANDCHUNK", "CMD_BACKUP",
        "CMD_BACKUP_BEGIN_WORKER", "CMD_DB_CHECK_SYNC", "CMD_DB_SYNC", "CMD_RESTORE_BEGIN", "CMD_RESTORE_END",
        "CMD_RESTORE", "CMD_GET_FILE_LIST", "CMD_CREATE_REPOSITORY", "CMD_CREATE_TARGET", "CMD_ENUM_VOLUMES",
        "CMD_ENUM_TARGETS", "CMD_DELETE_TARGET", "CMD_ENUM_VERSIONS", "CMD_GET_VERSION", "CMD_ENUM_SHARES",
        "CMD_DELETE_VERSION", "CMD_DELETE_REPOSITORY", "CMD_AUTH_USER", "CMD_SET_TARGET", "CMD_GET_VERSION_SUMMARY",
        "CMD_CHECK_PERMISSION", "CMD_ROTATE_VERSION", "CMD_LOCK_VERSION", "CMD_GET_REPO_MAP_SHARE", "CMD_ENUM_REPOS",
        "CMD_ENUM_FILES", "CMD_ENUM_ALL_BACKUP_DEST", "CMD_RELINK_TARGET", "CMD_ENCRYPT_VERIFY",
        "CMD_SOFT_KEEP_ALIVE", "CMD_GET_STATISTICS", "CMD_GET_TARGET_STATUS", "CMD_ERROR_DETECT_BEGIN",
        "CMD_GET_ERROR_DETECT_STATUS", "CMD_ERROR_DETECT_CANCEL", "CMD_GET_BACKUP_DONE_LIST",
        "CMD_GET_BACKUP_MIDDLE_LIST", "CMD_DISCARD_BACKUP_VERSION", "CMD_NOTIFY", "CMD_GET_DAMAGE_REPORT",
        "CMD_DEPRECATED_ASK_SSL", "CMD_GET_VERSION_FILE_LOG", "CMD_CHECK_VERSION_FILE_LOG", "CMD_DB_RAW_SYNC",
        "CMD_ASK_COMPLETE_SSL", "CMD_GET_FILE_STAT", "CMD_GET_VERSION_DELETE_STATUS",
    };
    ASSERT_EQ(commands.size(), 52u);
    EXPECT_FALSE(Header_Command_IsValid(0));
    EXPECT_FALSE(Header_Command_IsValid(53));
    for (int value = 1; value <= 52; ++value) {
        EXPECT_TRUE(Header_Command_IsValid(value));
        EXPECT_EQ(Header_Command_Name(value), commands[static_cast<size_t>(value - 1)]) << value;
    }
    // The packet dispatcher names the worker's own command numbers this way too.
    EXPECT_EQ(Header_Command_Name(int(CloudDownloadHeader::CMD_DOWNLOAD_FILE_INDEX)), "CMD_GET_CANDCHUNK");

    EXPECT_FALSE(ResumeStatus_IsValid(0));
    EXPECT_FALSE(ResumeStatus_IsValid(4));
    EXPECT_EQ(ResumeStatus_Name(NOT_RESUMABLE), "NOT_RESUMABLE");
    EXPECT_EQ(ResumeStatus_Name(NODUP_RESUMABLE), "NODUP_RESUMABLE");
    EXPECT_EQ(ResumeStatus_Name(RESUMABLE), "RESUMABLE");
    EXPECT_EQ(int(NOT_RESUMABLE), 1);
    EXPECT_EQ(int(RESUMABLE), 3);
}

TEST(HeaderMessage, DefaultsAndCompleteness)
{
    // An ImgErrInfo with nothing set serializes to no bytes, and an unset resumable_status reads
    // as NOT_RESUMABLE while has_resumable_status reports it absent.
    ImgErrInfo empty;
    EXPECT_EQ(wire(empty), "");
    ImgErrInfo back;
    ASSERT_TRUE(back.ParseFromString(""));
    EXPECT_FALSE(back.has_resumable_status());
    EXPECT_EQ(back.resumable_status(), NOT_RESUMABLE);

    // A header with magic, cmd and is_req but no ret still parses, so ret is optional.
    Header h;
    h.set_magic(0x4d41);
    h.set_cmd(Header::CMD_RESTORE);
    h.set_is_req(true);
    Header parsed;
    ASSERT_TRUE(parsed.ParseFromString(wire(h)));
    EXPECT_FALSE(parsed.has_ret());
    EXPECT_EQ(parsed.ret(), Header::ST_UNKNOWN);  // an absent result is no success

    // Each pass drops one of magic, cmd and is_req. SerializePartialToString writes without
    // checking required fields, and ParseFromString then refuses the bytes, showing that each of
    // the three is required.
    for (int drop = 1; drop <= 3; ++drop) {
        Header partial = h;
        if (drop == 1) partial.clear_magic();
        if (drop == 2) partial.clear_cmd();
        if (drop == 3) partial.clear_is_req();
        std::string bytesOut;
        ASSERT_TRUE(partial.SerializePartialToString(&bytesOut));
        EXPECT_FALSE(Header().ParseFromString(bytesOut)) << "field " << drop;
    }
}

TEST(HeaderMessage, ErrorDetailFieldsOnTheWire)
{
    // In proto2 an explicitly set field is written even when empty, so user_name set to an empty
    // string yields its tag and length 0 (0x0A 0x00). Each tag byte is the field number times
    // eight plus the wire type, so 0x28 is field 5 as a varint.
    ImgErrInfo info;
    info.set_user_name("");
    info.set_path("p");
    info.set_unknown_message("m");
    info.set_from_server(true);
    info.set_resumable_status(NODUP_RESUMABLE);
    // Explicitly set empty strings are present: producers rely on that.
    EXPECT_EQ(wire(info), bytes({0x0A, 0x00, 0x12, 0x01, 'p', 0x1A, 0x01, 'm', 0x20, 0x01, 0x28, 0x02}));

    // A resumable status outside the enum is not taken: it stays unknown.
    ImgErrInfo odd;
    // 0x28 0x07 puts 7 in resumable_status. Because 7 is no enum value, the parser keeps it as an
    // unknown field: the field reads absent with its default, yet serializing writes the same two
    // bytes back.
    ASSERT_TRUE(odd.ParseFromString(bytes({0x28, 0x07})));
    EXPECT_FALSE(odd.has_resumable_status());
    EXPECT_EQ(odd.resumable_status(), NOT_RESUMABLE);
    EXPECT_EQ(wire(odd), bytes({0x28, 0x07}));
}

TEST(WorkerMessages, GoldenBytes)
{
    // Request header for CMD_BEGIN with ST_SUCCESS, where each field is a one-byte tag followed by
    // a one-byte varint; the empty begin request has no fields and so no bytes.
    EXPECT_EQ(wire(header(CloudDownloadHeader::CMD_BEGIN, true, Header::ST_SUCCESS, false)),
              bytes({0x08, 0x01, 0x10, 0x01, 0x18, 0x00}));
    EXPECT_EQ(wire(DownloaderBeginRequest()), "");

    // The response differs only in is_req 0 and the trailing 0x22 0x00, the empty err_info that
    // withDetail forces present.
    EXPECT_EQ(wire(header(CloudDownloadHeader::CMD_BEGIN, false, Header::ST_SUCCESS, true)),
              bytes({0x08, 0x01, 0x10, 0x00, 0x18, 0x00, 0x22, 0x00}));
    DownloaderBeginResponse begin;
    begin.set_local_status_path("/r/t/Control/c1");
    // A length-delimited string: tag 0x0A, then 15, the character count of the path, then the path
    // bytes.
    EXPECT_EQ(wire(begin), bytes({0x0A, 15}) + "/r/t/Control/c1");

    EXPECT_EQ(wire(header(CloudDownloadHeader::CMD_END, true, Header::ST_SUCCESS, true)),
              bytes({0x08, 0x02, 0x10, 0x01, 0x18, 0x00, 0x22, 0x00}));
    // ST_CANCEL is result 19, hence the varint 0x13 after tag 0x18.
    EXPECT_EQ(wire(header(CloudDownloadHeader::CMD_END, true, Header::ST_CANCEL, true)),
              bytes({0x08, 0x02, 0x10, 0x01, 0x18, 0x13, 0x22, 0x00}));

    DownloadFileRequest files;
    DownloadFileInfo* item = files.add_file_list();
    item->set_file_type(DownloadFileInfo::BUCKET_TYPE);
    item->set_name("42");
    files.set_enable_partial(false);
    // The item is written as tag 0x0A and length 6 before its own fields, and enable_partial false
    // is still written because it was set.
    EXPECT_EQ(wire(files), bytes({0x0A, 0x06, 0x08, 0x01, 0x12, 0x02, 0x34, 0x32, 0x10, 0x00}));

    EXPECT_EQ(wire(dbInfo(1, "docs")), bytes({0x08, 0x01, 0x12, 0x04, 0x64, 0x6F, 0x63, 0x73}));

    DownloadFileIndexRequest index;
    FileIndexPathInfo* entry = index.add_path_list();
    *entry->mutable_db() = dbInfo(1, "docs");
    entry->set_relative_file_path("a");
    entry->set_is_traverse(true);
    // Nested twice, lengths worked out: the DBInfo takes 8 bytes, the relative path 3 and
    // is_traverse 2, so with the DBInfo's own 2-byte header the path entry's length is 2 + 8 + 3 +
    // 2 = 15 (0x0F).
    EXPECT_EQ(wire(index), bytes({0x0A, 0x0F, 0x0A, 0x08, 0x08, 0x01, 0x12, 0x04, 0x64, 0x6F, 0x63, 0x73, 0x12,
                                  0x01, 'a', 0x18, 0x01}));

    DownloadFileInfo file;
    file.set_file_type(DownloadFileInfo::FILE_TYPE);
    file.set_name("Config/x.db");
    EXPECT_EQ(wire(file), bytes({0x08, 0x02, 0x12, 0x0B}) + "Config/x.db");
}

TEST(WorkerMessages, ReceiverRefusals)
{
    struct Case {
        const char* name;
        google::protobuf::Message* into;
        std::string onWire;
        bool parses;
    };
    CloudDownloadHeader h;
    DownloadFileRequest fileRequest;
    DownloadFileInfo fileInfo;
    DownloadFileIndexRequest indexRequest;
    DownloaderBeginRequest beginRequest;
    DownloaderEndRequest endRequest;
    DBInfo db;
    const Case cases[] = {
        {"complete request header", &h, bytes({0x08, 0x01, 0x10, 0x01, 0x18, 0x00}), true},
        {"cmd 0 is no command", &h, bytes({0x08, 0x00, 0x10, 0x01, 0x18, 0x00}), false},
        {"cmd 5 is no command", &h, bytes({0x08, 0x05, 0x10, 0x01, 0x18, 0x00}), false},
        {"header without is_req", &h, bytes({0x08, 0x01, 0x18, 0x00}), false},
        {"header without cmd", &h, bytes({0x10, 0x00}), false},
        {"empty begin request", &beginRequest, "", true},
        {"empty end request", &endRequest, "", true},
        {"empty index request", &indexRequest, "", true},
        {"file request needs enable_partial", &fileRequest, "", false},
        {"item type 3 is no type", &fileInfo, bytes({0x08, 0x03, 0x12, 0x01, '1'}), false},
        {"item without name", &fileInfo, bytes({0x08, 0x01}), false},
        {"file request with an incomplete item", &fileRequest, bytes({0x0A, 0x02, 0x08, 0x01, 0x10, 0x01}), false},
        {"index entry whose share has no name", &indexRequest,
         bytes({0x0A, 0x09, 0x0A, 0x02, 0x08, 0x01, 0x12, 0x01, '.', 0x18, 0x00}), false},
        {"index entry without is_traverse", &indexRequest,
         bytes({0x0A, 0x08, 0x0A, 0x03, 0x08, 0x02, 0x12, 0x00, 0x12, 0x01, '.'}), false},
        {"share database of type 2 with an empty name", &db, bytes({0x08, 0x02, 0x12, 0x00}), true},
        {"share database without a name", &db, bytes({0x08, 0x01}), false},
        {"share database with the unused fields", &db,
         bytes({0x08, 0x03, 0x12, 0x01, 'x', 0x18, 0x01, 0x20, 0x01, 0x28, 0x01, 0x30, 0x01, 0x3A, 0x01, 'm'}), true},
        {"fields the schema lacks are carried", &endRequest, bytes({0x08, 0x07}), true},
    };
    // Each case parses into a message shared with other cases. A required field that is missing,
    // or whose enum value is unknown and so set aside, makes ParseFromString return false; this is
    // why cmd 5 and item type 3 fail. The check reaches into nested items and share databases. An
    // empty string counts as present, and fields the schema lacks are kept, not refused.
    for (const Case& c : cases) {
        c.into->Clear();
        EXPECT_EQ(c.into->ParseFromString(c.onWire), c.parses) << c.name;
    }
}

TEST(WorkerMessages, UnknownResultReadsAsFailure)
{
    CloudDownloadHeader h;
    // ret 200: a two-byte varint C8 01.
    ASSERT_TRUE(h.ParseFromString(bytes({0x08, 0x03, 0x10, 0x00, 0x18, 0xC8, 0x01})));
    // 200 is no result value, so it is set aside instead of stored: has_ret is false and ret reads
    // ST_UNKNOWN, the same as a header with no ret at all.
    EXPECT_FALSE(h.has_ret());
    EXPECT_EQ(h.ret(), Header::ST_UNKNOWN);
    EXPECT_FALSE(h.has_err_info());

    CloudDownloadHeader absent;
    ASSERT_TRUE(absent.ParseFromString(bytes({0x08, 0x03, 0x10, 0x00})));
    EXPECT_EQ(absent.ret(), Header::ST_UNKNOWN);

    EXPECT_EQ(CloudDownloadHeader_Command_Name(CloudDownloadHeader::CMD_BEGIN), "CMD_BEGIN");
    EXPECT_EQ(CloudDownloadHeader_Command_Name(CloudDownloadHeader::CMD_DOWNLOAD_FILE_INDEX),
              "CMD_DOWNLOAD_FILE_INDEX");
    // These bounds are the reason cmd 5 and item type 3 were refused in the previous test.
    EXPECT_FALSE(CloudDownloadHeader_Command_IsValid(0));
    EXPECT_TRUE(CloudDownloadHeader_Command_IsValid(4));
    EXPECT_FALSE(CloudDownloadHeader_Command_IsValid(5));
    EXPECT_FALSE(DownloadFileInfo_TYPE_IsValid(0));
    EXPECT_TRUE(DownloadFileInfo_TYPE_IsValid(2));
    EXPECT_FALSE(DownloadFileInfo_TYPE_IsValid(3));

    h.set_ret(Header::ST_DETECT_BAD);
    h.mutable_err_info()->set_path("p");
    // clear_err_info drops the detail together with the path set inside it.
    h.clear_err_info();
    EXPECT_FALSE(h.has_err_info());
}

TEST(WorkerMessages, LibraryComplaintsReachTheLog)
{
    // Installing the handler a second time must not break logging. LogTail collects the lines
    // written after it is built, and the library's complaints are expected among them under the
    // prefix "Protobuf: ".
    Protocol::InstallProtobufLogHandler();
    Protocol::InstallProtobufLogHandler();  // twice is harmless
    TestSupport::LogTail tail;

    // Parsing an empty request fails, and the library's report of the missing enable_partial is
    // expected in the log.
    EXPECT_FALSE(DownloadFileRequest().ParseFromString(""));
    // Invalid UTF-8 in a string field is reported and kept.
    DownloadFileInfo item;
    // 0xFF 0xFE is not valid UTF-8; the parse still succeeds and keeps the bytes, and the log is
    // expected to name the field DownloadFileInfo.name.
    ASSERT_TRUE(item.ParseFromString(bytes({0x08, 0x01, 0x12, 0x02, 0xFF, 0xFE})));
    EXPECT_EQ(item.name(), bytes({0xFF, 0xFE}));

    const std::string log = tail.text();
    EXPECT_NE(log.find("Protobuf: "), std::string::npos) << log;
    EXPECT_NE(log.find("missing required fields: enable_partial"), std::string::npos) << log;
    EXPECT_NE(log.find("DownloadFileInfo.name"), std::string::npos) << log;
}

TEST(FileMessages, CompletenessAndDefaults)
{
    // The row is incomplete until size is set, so size is required; ftype, set afterwards, is
    // written last as field 8 (tag 0x40).
    FileBrowseInfo row;
    row.set_name("a");
    row.set_is_dir(false);
    row.set_mtime_sec(1);
    row.set_mtime_nsec(2);
    row.set_chtime_sec(3);
    row.set_chtime_nsec(4);
    EXPECT_FALSE(row.IsInitialized());
    row.set_size(5);
    EXPECT_TRUE(row.IsInitialized());
    row.set_ftype(4);
    EXPECT_EQ(wire(row), bytes({0x0A, 0x01, 'a', 0x10, 0x00, 0x18, 0x01, 0x20, 0x02, 0x28, 0x03, 0x30, 0x04, 0x38,
                                0x05, 0x40, 0x04}));

    FileInfo info;
    info.set_path("p");
    // Calling clear on the mutable strings makes name_id, parent_name_id and acl present with
    // empty values.
    for (auto* field : {info.mutable_name_id(), info.mutable_parent_name_id(), info.mutable_acl()}) {
        field->clear();
    }
    info.set_uid(0);
    info.set_gid(0);
    info.set_mode(0);
    info.set_atime_sec(0);
    info.set_mtime_sec(0);
    info.set_chtime_sec(0);
    info.set_crtime_sec(0);
    info.set_atime_nsec(0);
    info.set_mtime_nsec(0);
    info.set_chtime_nsec(0);
    info.set_crtime_nsec(0);
    info.set_size(0);
    info.set_cand_id(0);
    info.set_chg_status(FileInfo::FILE_NEW);
    info.mutable_db()->set_type(1);
    EXPECT_FALSE(info.IsInitialized());  // the share database lacks its name
    info.mutable_db()->set_name("docs");
    EXPECT_TRUE(info.IsInitialized());
    // Change statuses 1 and 10 are valid and 11 is not, which the MiddleFile bytes below depend
    // on.
    EXPECT_TRUE(FileInfo_FileChgStatus_IsValid(1));
    EXPECT_TRUE(FileInfo_FileChgStatus_IsValid(10));
    EXPECT_FALSE(FileInfo_FileChgStatus_IsValid(11));

    MiddleFile middle;
    EXPECT_TRUE(middle.IsInitialized());
    EXPECT_EQ(middle.chg_st(), FileInfo::FILE_ERR);
    // 0x58 is field 11 as a varint carrying 11 (0x0B), an invalid change status, so chg_st stays
    // absent and reads its default FILE_ERR; an empty MiddleFile is already complete.
    ASSERT_TRUE(middle.ParseFromString(bytes({0x58, 0x0B})));
    EXPECT_FALSE(middle.has_chg_st());
    EXPECT_EQ(middle.chg_st(), FileInfo::FILE_ERR);

    SoftVersion version;
    EXPECT_EQ(version.version_major(), 0);
    EXPECT_EQ(version.version_minor(), 0);
    EXPECT_EQ(version.version_sub_minor(), 0);
    // SoftVersion refuses two of its three numbers and accepts all three, so the third is
    // required, and its getters read 0 when unset. ChunkSchema refuses these three varint fields
    // alone.
    EXPECT_FALSE(version.ParseFromString(bytes({0x08, 0x01, 0x10, 0x05})));
    EXPECT_TRUE(version.ParseFromString(bytes({0x08, 0x01, 0x10, 0x05, 0x18, 0x00})));
    EXPECT_FALSE(ChunkSchema().ParseFromString(bytes({0x08, 0x01, 0x10, 0x01, 0x18, 0x01})));
}

TEST(MessageRegistration, FilesAndImports)
{
    // Looks up each schema in the generated pool: none of the five has a package, all are proto2,
    // and each imports exactly the listed files in that order. The field and value counts pin
    // Header, FileInfo, MiddleFile and Header.Command, so adding or removing one fails here.
    const google::protobuf::DescriptorPool* pool = google::protobuf::DescriptorPool::generated_pool();
    struct Expect {
        const char* file;
        std::vector<std::string> imports;
    };
    const Expect files[] = {
        {"header.proto", {}},
        {"dbinfo.proto", {}},
        {"soft_version.proto", {}},
        {"fileinfo.proto", {"dbinfo.proto"}},
        {"cloud_downloader.proto", {"header.proto", "dbinfo.proto"}},
    };
    for (const Expect& e : files) {
        const google::protobuf::FileDescriptor* fd = pool->FindFileByName(e.file);
        ASSERT_NE(fd, nullptr) << e.file;
        EXPECT_TRUE(fd->package().empty()) << e.file;
        EXPECT_EQ(fd->syntax(), google::protobuf::FileDescriptor::SYNTAX_PROTO2) << e.file;
        ASSERT_EQ(fd->dependency_count(), static_cast<int>(e.imports.size())) << e.file;
        for (int i = 0; i < fd->dependency_count(); ++i) {
            EXPECT_EQ(fd->dependency(i)->name(), e.imports[static_cast<size_t>(i)]) << e.file;
        }
    }
    EXPECT_EQ(pool->FindMessageTypeByName("Header")->field_count(), 5);
    EXPECT_EQ(pool->FindMessageTypeByName("FileInfo")->field_count(), 28);
    EXPECT_EQ(pool->FindMessageTypeByName("MiddleFile")->field_count(), 17);
    EXPECT_EQ(pool->FindEnumTypeByName("Header.Command")->value_count(), 52);
}
