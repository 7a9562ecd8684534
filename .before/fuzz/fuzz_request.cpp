/*
 * Fuzzer entry point: each input goes to RequestFuzzer as a byte view, and FuzzEnvironment aborts
 * when a problem comes back.
 */
#include "harness/FuzzEnvironment.h"
#include "harness/RequestFuzzer.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char *>(data), qsizetype(size));
    return FuzzEnvironment::verdict(RequestFuzzer::check(input));
}
