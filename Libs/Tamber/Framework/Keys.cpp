#include "Tamber/Framework/Keys.h"

namespace tamber::keys {

#define TAMBER_KEY(constant, text, group) constexpr staticstring constant(staticstring::KeyText{}, text);
#include "Tamber/Framework/Keys.def"
#undef TAMBER_KEY

namespace {

constexpr KeyRow kRows[] = {
#define TAMBER_KEY(constant, text, group) {#constant, &constant, group},
#include "Tamber/Framework/Keys.def"
#undef TAMBER_KEY
};

} // namespace

const KeyRow* allKeys(uint64_t& count)
{
    count = sizeof(kRows) / sizeof(kRows[0]);
    return kRows;
}

} // namespace tamber::keys
