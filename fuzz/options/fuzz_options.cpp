// Parses arbitrary command lines as qxrun's options: the input split at zero bytes into arguments.
// Every command line is accepted or refused with a message; nothing may crash or hang. The value
// parsers are fed every argument on their own too.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/qxrun/options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.emplace_back();
        } else {
            args.back().push_back(char(data[i]));
        }
    }
    qxrun::Options options;
    const std::string error = qxrun::ParseOptions(args, &options);
    // Accepted sizes and rates are usable ones.
    if (error.empty()) {
        if (options.width < 0 || options.height < 0) __builtin_trap();
        if (options.fps && (options.fps->num <= 0 || options.fps->den <= 0)) __builtin_trap();
    }
    for (const std::string& arg : args) {
        qxrun::Rational rate;
        if (qxrun::ParseFrameRate(arg, &rate) && (rate.num <= 0 || rate.den <= 0)) {
            __builtin_trap();
        }
        int width = -1, height = -1;
        if (qxrun::ParseSize(arg, &width, &height).empty() &&
            (width <= 0 || height <= 0 || width % 2 != 0)) {
            __builtin_trap();
        }
        qxrun::IsStreamName(arg);
    }
    return 0;
}
