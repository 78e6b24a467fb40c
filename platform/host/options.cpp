/*
 * Keeps one Options object, built on the first call and shared by reference.
 */
#include "platform/host/options.h"

namespace vt::host {

Options& TheOptions() {
    static Options options;
    return options;
}

}  // namespace vt::host
