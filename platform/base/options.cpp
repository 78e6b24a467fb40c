/*
 * Holds the process's one option set, built at first call.
 */
#include "platform/base/options.h"

namespace vt::host {

Options& TheOptions() {
    static Options options;
    return options;
}

}  // namespace vt::host
