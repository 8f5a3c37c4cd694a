// The writer's keys checked from the outside: key-file bytes, the key database
// rows opened with OpenSSL and libsodium, and encrypted names.

#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <sodium.h>
#include <sqlite3.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/file_util.h"
#include "support/image_writer.h"
#include "support/temp_dir.h"

using namespace TestSupport;

namespace {

const char kNull[] = "<NULL>";

// Every row of vkey: version_id as text, then the blobs; NULL as kNull.
std::vector<std::vector<std::string>> vkeyRows(const std::string& path, int columns)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("open " + path);
    }
    sqlite3_stmt* stmt = nullptr;
    const std::string sql = columns == 4 ? "SELECT version_id, rsa_vkey, rsa_vkey_iv, checksum FROM vkey ORDER BY 1;"
                                         : "SELECT version_id, rsa_vkey FROM vkey ORDER BY 1;";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("prepare " + sql);
    }
    std::vector<std::vector<std::string>> out;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int i = 0; i < columns; ++i) {
            const void* p = sqlite3_column_blob(stmt, i);
            const int n = sqlite3_column_bytes(stmt, i);
            row.push_back(sqlite3_column_type(stmt, i) == SQLITE_NULL ? kNull
                          : p ? std::string(static_cast<const char*>(p), static_cast<size_t>(n))
                              : std::string());
        }
        out.push_back(row);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return out;
}

std::string rsaDecrypt(const std::string& privatePem, const std::string& cipher)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(privatePem.data(), (int)privatePem.size()),
                                                  &BIO_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new(key.get(), nullptr),
                                                                    &EVP_PKEY_CTX_free);
    std::string out(256, '\0');
    size_t len = out.size();
    if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1 ||
        EVP_PKEY_decrypt(ctx.get(), reinterpret_cast<unsigned char*>(&out[0]), &len,
                         reinterpret_cast<const unsigned char*>(cipher.data()), cipher.size()) != 1) {
        return "<failed>";
    }
    out.resize(len);
    return out;
}

std::string unseal(const TargetKeys& keys, const std::string& sealed)
{
    if (sodium_init() < 0 || sealed.size() < crypto_box_SEALBYTES) {
        return "<failed>";
    }
    std::string out(sealed.size() - crypto_box_SEALBYTES, '\0');
    if (crypto_box_seal_open(reinterpret_cast<unsigned char*>(&out[0]),
                             reinterpret_cast<const unsigned char*>(sealed.data()), sealed.size(),
                             reinterpret_cast<const unsigned char*>(keys.publicKey.data()),
                             reinterpret_cast<const unsigned char*>(keys.privateKey.data())) != 0) {
        return "<failed>";
    }
    return out;
}

TargetLayout encrypted(KeyWrap wrap)
{
    TargetLayout t;
    t.encrypted = true;
    t.encryption.wrap = wrap;
    t.versions = {VersionLayout(), VersionLayout(), VersionLayout()};
    return t;
}

}  // namespace

TEST(KeyWriter, RsaTargetFilesAndRows)
{
    TempDir dir;
    ImageWriter writer(dir.path());
    TargetLayout t = encrypted(KeyWrap::Rsa);
    t.encryption.vkeyDb.legacyIv = {2};
    const std::string root = writer.writeTarget(t);
    const TargetKeys keys = ImageWriter::targetKeys(t);

    const std::string keyFile = readFileBytes(root + "/Config/encKeys");
    EXPECT_EQ(keyFile.substr(0, 16), std::string("ekhtar\x00\x02\x00\x00\x00\x00\x00\x00\x00\x00", 16));
    EXPECT_EQ(keyFile.substr(16, 8), std::string("shpw\x00\x00\x00\x20", 8));
    EXPECT_EQ(readFileBytes(root + "/Config/public.pem").rfind("-----BEGIN PUBLIC KEY-----", 0), 0u);
    EXPECT_EQ(keys.privateKey.rfind("-----BEGIN RSA PRIVATE KEY-----", 0), 0u);

    const auto rows = vkeyRows(root + "/Pool/vkey.db", 4);
    ASSERT_EQ(rows.size(), 3u);
    for (const auto& row : rows) {
        const int id = std::stoi(row[0]);
        SCOPED_TRACE(id);
        ASSERT_EQ(row[1].size(), 256u);
        EXPECT_EQ(rsaDecrypt(keys.privateKey, row[1]), keys.versionKeys.at(id).key);
        if (id == 2) {
            EXPECT_EQ(row[2], kNull);
            EXPECT_EQ(keys.versionKeys.at(id).iv, keys.legacyVKeyIv);
        } else {
            EXPECT_EQ(rsaDecrypt(keys.privateKey, row[2]), keys.versionKeys.at(id).iv);
        }
        EXPECT_EQ(row[3].size(), 16u);
        EXPECT_EQ(row[3], KeyWriter::vkeyChecksum(row[1], row[2] == kNull ? std::string() : row[2]));
    }
}

TEST(KeyWriter, EccTargetFilesAndRowSwitches)
{
    TempDir dir;
    ImageWriter writer(dir.path());
    TargetLayout t = encrypted(KeyWrap::Ecc);
    t.encryption.vkeyDb.missingRows = {3};
    t.encryption.vkeyDb.noChecksum = {1};
    t.encryption.vkeyDb.damagedKey = {2};
    const std::string root = writer.writeTarget(t);
    const TargetKeys keys = ImageWriter::targetKeys(t);

    EXPECT_EQ(readFileBytes(root + "/Config/encKeys"), std::string("ekhtar\x00\x02\x01\x00\x00\x00\x00\x00\x00\x00", 16));
    EXPECT_EQ(readFileBytes(root + "/Config/public.pem"), keys.publicKey);
    ASSERT_EQ(keys.publicKey.size(), 32u);

    const auto rows = vkeyRows(root + "/Pool/vkey.db", 4);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0], "1");
    EXPECT_EQ(rows[0][1].size(), 80u);
    EXPECT_EQ(rows[0][2].size(), 64u);
    EXPECT_EQ(rows[0][3], "");
    EXPECT_EQ(unseal(keys, rows[0][1]), keys.versionKeys.at(1).key);
    EXPECT_EQ(unseal(keys, rows[0][2]), keys.versionKeys.at(1).iv);
    EXPECT_EQ(unseal(keys, rows[1][1]), "<failed>");
    EXPECT_NE(rows[1][3], KeyWriter::vkeyChecksum(rows[1][1], rows[1][2]));

    // The oldest schema: no IV column, every version on the legacy IV.
    t.encryption.vkeyDb = VKeyDbLayout();
    t.encryption.vkeyDb.ivColumn = false;
    writer.writeVKeyDb(t);
    const auto old = vkeyRows(root + "/Pool/vkey.db", 2);
    ASSERT_EQ(old.size(), 3u);
    EXPECT_EQ(ImageWriter::targetKeys(t).versionKeys.at(3).iv, keys.legacyVKeyIv);
}

TEST(KeyWriter, PlainOrKeylessTargetsCarryNoKeyFiles)
{
    TempDir dir;
    ImageWriter writer(dir.path());
    TargetLayout t = encrypted(KeyWrap::Ecc);
    const std::string root = writer.writeTarget(t);
    t.encryption.publicKeyFile = false;
    t.encryption.vkeyDb.present = false;
    writer.writeTarget(t);
    EXPECT_TRUE(pathExists(root + "/Config/encKeys"));
    EXPECT_FALSE(pathExists(root + "/Config/public.pem"));
    EXPECT_FALSE(pathExists(root + "/Pool/vkey.db"));
    t.encrypted = false;
    writer.writeTarget(t);
    EXPECT_FALSE(pathExists(root + "/Config/encKeys"));
}

TEST(KeyWriter, EncryptedNamesAreOnePathComponentEach)
{
    const TargetKeys keys = ImageWriter::targetKeys(encrypted(KeyWrap::Rsa));
    const std::string name = KeyWriter::encryptName(keys, "0123456789");
    EXPECT_EQ(name.size(), 24u);
    EXPECT_EQ(name.substr(22), "==");
    const std::string longName = KeyWriter::encryptName(keys, std::string(200, 'n'));
    EXPECT_EQ(longName.find('/'), std::string::npos);
    EXPECT_EQ(KeyWriter::encryptPath(keys, "a/b/0123456789"),
              KeyWriter::encryptName(keys, "a") + "/" + KeyWriter::encryptName(keys, "b") + "/" + name);
}
