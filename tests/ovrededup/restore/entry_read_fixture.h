#pragma once
// A writer-made target with stored data, a version of it loaded read-only, and
// whole reads of its entries through Version::RestoreOpen and RestoreRead.
// The boundary records cut the stored stream into chunks, which the fixture
// decrypts and decompresses with OpenSSL, LZ4 and zlib directly, so that the
// test compares the original bytes.

#include <gtest/gtest.h>
#include <lz4.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "ovrededup/core/img_error_code.h"
#include "ovrededup/image/version.h"
#include "support/file_util.h"
#include "support/image_writer.h"
#include "support/temp_dir.h"

class EntryReadFixture : public ::testing::Test {
protected:
    static const long long kBuffer = 65536;

    // What one RestoreRead call gave.
    struct Call {
        long long result = 0;
        std::list<CHUNK_RESTORE_INFO> chunks;
        bool allSparse = false;
        bool compressed = false;
    };

    // A whole read of one entry.
    struct Read {
        int openResult = -1;
        FILE_INFO info;
        std::vector<Call> calls;
        std::string stored;                     // every byte handed out, in order
        std::vector<CHUNK_RESTORE_INFO> chunks;  // with endOffset made absolute in `stored`
        bool failed = false;                    // a read returned -1
    };

    void SetUp() override
    {
        ImgErrorCode::clearError();
        repo_ = tmp_.path() + "/repo";
    }
    void TearDown() override { ImgErrorCode::clearError(); }

    static IMG_LOCAL_DB_INFO shareInfo(const std::string& name)
    {
        IMG_LOCAL_DB_INFO db;
        db.type = IMG_LOCAL_DB_INFO::TYPE_SHARE;
        db.share = OVRE::Backup::ShareInfo(name);
        return db;
    }

    // A target with its data stored (DataLayout defaults unless set).
    std::string write(TestSupport::TargetLayout target)
    {
        if (!target.data) {
            target.data = TestSupport::DataLayout();
        }
        TestSupport::resolveVersions(target);
        target_ = target;
        if (target.encrypted) {
            keys_ = TestSupport::ImageWriter::targetKeys(target);
        }
        root_ = TestSupport::ImageWriter(repo_).writeTarget(target, written_);
        return root_;
    }

    int load(int versionId)
    {
        version_.reset(new Version());
        TargetEnc enc;
        enc.dataEnc = target_.encrypted;
        return version_->Load(repo_, target_.id, versionId, IMG_REPO_NOT_MIRROR, enc, false, true);
    }

    // The path a file list knows an entry by: encrypted component by component
    // on an encrypted target.
    std::string storedPath(const std::string& path) const
    {
        if (!target_.encrypted) {
            return path;
        }
        return TestSupport::KeyWriter::encryptPath(keys_, path);
    }

    // Opens the entry and reads until a call returns 0 or fails.
    Read readEntry(const std::string& share, const std::string& path, long long buffer = kBuffer)
    {
        Read r;
        r.openResult = version_->RestoreOpen(shareInfo(share), storedPath(path), r.info);
        if (r.openResult != 0) {
            return r;
        }
        readRest(r, buffer);
        return r;
    }

    // Reads the open entry to its end into r.
    void readRest(Read& r, long long buffer, long long limit = -1)
    {
        std::string buf(static_cast<size_t>(buffer), '\x5A');
        for (int guard = 0; guard < 1000000; ++guard) {
            Call c;
            std::list<RSA_ENC_VKEY> keys(1);
            c.result = limit == -1 ? version_->RestoreRead(&buf[0], buffer, c.allSparse, c.chunks, keys, c.compressed)
                                   : version_->RestoreRead(&buf[0], buffer, limit, c.allSparse, c.chunks, keys,
                                                           c.compressed);
            EXPECT_TRUE(keys.empty());
            r.calls.push_back(c);
            if (c.result < 0) {
                r.failed = true;
                return;
            }
            const long long base = static_cast<long long>(r.stored.size());
            for (CHUNK_RESTORE_INFO info : c.chunks) {
                EXPECT_LE(info.endOffset, c.result);
                info.endOffset += base;
                r.chunks.push_back(info);
            }
            r.stored.append(buf, 0, static_cast<size_t>(c.result));
            if (c.result == 0) {
                return;
            }
        }
        ADD_FAILURE() << "the read never ended";
    }

    // The original bytes: each chunk of the stored stream decrypted and
    // decompressed as its record says. Fails the test on any mismatch.
    std::string decode(const Read& r) const
    {
        std::string out;
        long long start = 0;
        for (const CHUNK_RESTORE_INFO& c : r.chunks) {
            std::string chunk = r.stored.substr(static_cast<size_t>(start), static_cast<size_t>(c.endOffset - start));
            start = c.endOffset;
            if (c.isSparse) {
                EXPECT_EQ(chunk, std::string(static_cast<size_t>(c.origLength), '\0'));
                out += chunk;
                continue;
            }
            if (target_.encrypted) {
                chunk = decrypt(c.imgVerId, chunk);
            }
            out += decompress(c.compressType, c.origLength, chunk);
        }
        EXPECT_EQ(start, static_cast<long long>(r.stored.size())) << "stored bytes after the last boundary";
        return out;
    }

    std::string decrypt(int versionId, const std::string& data) const
    {
        const TestSupport::TargetKeys::VersionKey& vk = keys_.versionKeys.at(versionId);
        std::unique_ptr<EVP_CIPHER_CTX, void (*)(EVP_CIPHER_CTX*)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
        std::string out(data.size() + 16, '\0');
        int len = 0;
        int last = 0;
        auto* o = reinterpret_cast<unsigned char*>(&out[0]);
        const bool ok =
            EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr,
                               reinterpret_cast<const unsigned char*>(vk.key.data()),
                               reinterpret_cast<const unsigned char*>(vk.iv.data())) == 1 &&
            EVP_DecryptUpdate(ctx.get(), o, &len, reinterpret_cast<const unsigned char*>(data.data()),
                              static_cast<int>(data.size())) == 1 &&
            EVP_DecryptFinal_ex(ctx.get(), o + len, &last) == 1;
        EXPECT_TRUE(ok) << "chunk of version " << versionId << " does not decrypt";
        out.resize(ok ? static_cast<size_t>(len + last) : 0);
        return out;
    }

    static std::string decompress(int type, int origLength, const std::string& data)
    {
        if (type == 0) {
            EXPECT_EQ(static_cast<int>(data.size()), origLength);
            return data;
        }
        std::string out(static_cast<size_t>(origLength), '\0');
        if (type == 1 || type == 2) {
            const int n = LZ4_decompress_safe(data.data(), &out[0], static_cast<int>(data.size()), origLength);
            EXPECT_EQ(n, origLength) << "LZ4 chunk";
            return out;
        }
        uLongf len = static_cast<uLongf>(origLength);
        const int rc = uncompress(reinterpret_cast<Bytef*>(&out[0]), &len,
                                  reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()));
        EXPECT_EQ(rc, Z_OK) << "zlib chunk";
        EXPECT_EQ(static_cast<int>(len), origLength);
        return out;
    }

    // The source bytes of a described entry.
    static std::string sourceOf(const TestSupport::EntryLayout& e)
    {
        return e.contentPath.empty() ? e.content : TestSupport::readFileBytes(e.contentPath);
    }

    static int lastError() { return ImgErrorCode::getErrno(); }
    static std::string lastOpt1()
    {
        ImgErrorCode::ErrorInfo info;
        ImgErrorCode::getError(info);
        return info.opt1;
    }

    TestSupport::TempDir tmp_;
    std::string repo_;
    std::string root_;
    TestSupport::TargetLayout target_;
    TestSupport::TargetKeys keys_;
    TestSupport::WrittenData written_;
    std::unique_ptr<Version> version_;
};
