/*
 * Reads and writes the fields of a fixed 56-byte virtual-file record in two ways. One way works
 * directly in a caller's buffer. The other, for a few fields, queues a change against a record
 * offset in a FileIndex. Each buffer accessor is a one-line call into RecordFields<56> with the
 * field's byte position, so the width used comes from the type of the value passed. The V02 class
 * keeps the V01 layout but reads bytes 44..47 as a CRC, and it makes the inherited modify-version
 * accessors private.
 */
#pragma once
// Field access to a virtual-file record (56 bytes, integers big-endian).
//
//   offset width  field
//   0      8      file-chunk position (index id in bits 63..48, record offset below)
//   8      4      reference count
//   12     4      uid              16  4  gid
//   20     8      access seconds   28  4  access nanoseconds
//   32     8      creation seconds 40  4  creation nanoseconds
//   44     4      0.1: modify version; 0.2: CRC-32 of bytes 0-7, 12-43, 48-55
//   48     8      ACL position
//
// The index setters queue a change in the record file (write side).

#include <string>

#include "ovrededup/index/file_index.h"
#include "ovrededup/index/record_field.h"

// All members are static and the class holds no state, so every call names its buffer and length,
// or its index and offset.
class VirtualFileRecordWrapperV01 {
public:
    // Every position plus its width fits inside this length; the ACL position at 48 with width 8
    // ends exactly at 56.
    static const int RECORD_LENGTH = 56;
    enum Pos : int {
        POS_FILE_CHUNK_OFFSET = 0,
        POS_REF_COUNT = 8,
        POS_UID = 12,
        POS_GID = 16,
        POS_ATIME_SEC = 20,
        POS_ATIME_NSEC = 28,
        POS_CRTIME_SEC = 32,
        POS_CRTIME_NSEC = 40,
        POS_MOD_VER = 44,
        POS_ACL_OFFSET = 48,
    };
    using F = RecordFields<RECORD_LENGTH>;

    // The buffer length is passed on to RecordFields together with the position, and the int it
    // returns is handed back unchanged.
    static int getFileChunkOffset(const char* b, int l, long long& o) { return F::get(b, l, POS_FILE_CHUNK_OFFSET, o); }
    static int getRefCount(const char* b, int l, int& o) { return F::get(b, l, POS_REF_COUNT, o); }
    static int getUid(const char* b, int l, unsigned int& o) { return F::get(b, l, POS_UID, o); }
    static int getGid(const char* b, int l, unsigned int& o) { return F::get(b, l, POS_GID, o); }
    static int getAtimeSec(const char* b, int l, long long& o) { return F::get(b, l, POS_ATIME_SEC, o); }
    static int getAtimeNSec(const char* b, int l, int& o) { return F::get(b, l, POS_ATIME_NSEC, o); }
    static int getCrtimeSec(const char* b, int l, long long& o) { return F::get(b, l, POS_CRTIME_SEC, o); }
    static int getCrtimeNSec(const char* b, int l, int& o) { return F::get(b, l, POS_CRTIME_NSEC, o); }
    static int getModVer(const char* b, int l, int& o) { return F::get(b, l, POS_MOD_VER, o); }
    static int getAclOffset(const char* b, int l, long long& o) { return F::get(b, l, POS_ACL_OFFSET, o); }

    static int setFileChunkOffset(char* b, int l, long long v) { return F::set(b, l, POS_FILE_CHUNK_OFFSET, v); }
    static int setRefCount(char* b, int l, int v) { return F::set(b, l, POS_REF_COUNT, v); }
    // The uid and gid are cast to int so the 4-byte int overload of set is chosen; for example
    // 4294967294 is stored as the int -2.
    static int setUid(char* b, int l, unsigned int v) { return F::set(b, l, POS_UID, static_cast<int>(v)); }
    static int setGid(char* b, int l, unsigned int v) { return F::set(b, l, POS_GID, static_cast<int>(v)); }
    static int setAtimeSec(char* b, int l, long long v) { return F::set(b, l, POS_ATIME_SEC, v); }
    static int setAtimeNSec(char* b, int l, int v) { return F::set(b, l, POS_ATIME_NSEC, v); }
    static int setCrtimeSec(char* b, int l, long long v) { return F::set(b, l, POS_CRTIME_SEC, v); }
    static int setCrtimeNSec(char* b, int l, int v) { return F::set(b, l, POS_CRTIME_NSEC, v); }
    static int setModVer(char* b, int l, int v) { return F::set(b, l, POS_MOD_VER, v); }
    static int setAclOffset(char* b, int l, long long v) { return F::set(b, l, POS_ACL_OFFSET, v); }

    // The index variants take the record's offset in the record file instead of a buffer, and they
    // pass the field width explicitly: 4 here for the reference count.
    static int setRefCount(FileIndex<std::string>& index, long long off, int value)
    {
        return queueFieldSet(index, off, POS_REF_COUNT, 4, value);
    }
    // Queues an addition of delta to the 4-byte count rather than a plain store; onlyNonZero is
    // passed through unchanged.
    static int plusRefCount(FileIndex<std::string>& index, long long off, int delta, bool onlyNonZero)
    {
        return queueFieldAdd(index, off, POS_REF_COUNT, 4, delta, onlyNonZero);
    }
    // Uses width 8, matching the 8-byte chunk position at offset 0.
    static int setFileChunkOffset(FileIndex<std::string>& index, long long off, long long value)
    {
        return queueFieldSet(index, off, POS_FILE_CHUNK_OFFSET, 8, value);
    }
    static int setModVer(FileIndex<std::string>& index, long long off, int value)
    {
        return queueFieldSet(index, off, POS_MOD_VER, 4, value);
    }

    // 1 when every field but the reference count and bytes 44..47 is zero,
    // 0 when one is not, -1 when a field cannot be read.
    static int isEmptyData(const char* buf, int len);
};

// Inherits every V01 accessor; only the meaning of bytes 44..47 changes.
class VirtualFileRecordWrapperV02 : public VirtualFileRecordWrapperV01 {
public:
    // Equal to POS_MOD_VER, so a V01 modify-version write would land on the CRC bytes.
    static const int POS_CRC = 44;

    static int getCrc(const char* buf, int len, unsigned int& crc);
    static int setCrc(char* buf, int len);
    static bool checkCrc(const char* buf, int len);
    // Casts to int so the 4-byte int path stores the CRC, as the uid and gid setters do.
    static int setCrc(FileIndex<std::string>& index, long long off, unsigned int crc)
    {
        return queueFieldSet(index, off, POS_CRC, 4, static_cast<int>(crc));
    }

private:
    // 0.2 has no modify version: its bytes hold the CRC.
    using VirtualFileRecordWrapperV01::getModVer;
    using VirtualFileRecordWrapperV01::setModVer;
};
