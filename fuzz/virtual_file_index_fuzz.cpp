// The virtual-file index reader on any bytes: Config/virtual_file.index as one
// file or a folder of parts, each probed record read with its CRC checked,
// then the iterator's walk.

#include "fuzz_support.h"
#include "index_probe.h"
#include "ovrededup/index/virtual_file_adapter.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::quietLogs();
    Fuzz::Scratch::get();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Fuzz::Scratch& s = Fuzz::Scratch::get();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const long long partSize = Fuzz::writeIndex(s.abs("Config/virtual_file.index"), bytes);
    const ImgGuard::VirtualFile file(ImgGuard::WHOLE_INDEX);
    ImgErrorCode::clearError();
    VirtualFileAdapter reader;
    int ret = reader.open(s.repo(), s.target(), file, static_cast<int>(partSize), 0, VirtualFileAdapter::MODE_READ,
                          nullptr);
    Fuzz::expectOnlyDamage(ret, "virtual-file open");
    if (ret != 0) {
        return 0;
    }
    for (long long off : Fuzz::probeOffsets(VirtualFileAdapter::RECORD_LENGTH, size)) {
        VirtualFileRecord record;
        Fuzz::expectOnlyDamage(reader.getVirtualFileInfo(off, true, record), "virtual-file record");
        Fuzz::expectOnlyDamage(reader.getVirtualFileInfo(off, false, record), "virtual-file record");
    }
    const VirtualFileAdapter::IndexVersion ver = reader.version();
    reader.close();
    Fuzz::walkIterator(file, ver, "virtual-file walk");
    return 0;
}
