/*
 * Keeps one record in a function-local static, built on first call.
 */
#include "program_live_data.h"

namespace nightloom {

DynamicData& dynamic_data() {
    static DynamicData instance;
    return instance;
}

}  // namespace nightloom
