/*
 * Holds one program-wide contact card maker: installing another replaces it, and CreateContactCard
 * returns null while it is empty.
 */
#include "customers/ContactCard.h"

#include <utility>

namespace vcrm {

namespace {

TContactCardFactory& factory()
{
    static TContactCardFactory f;
    return f;
}

} // namespace

void SetContactCardFactory(TContactCardFactory Factory)
{
    factory() = std::move(Factory);
}

TfrmEditTemplate* CreateContactCard(QWidget* Owner)
{
    return factory() ? factory()(Owner) : nullptr;
}

} // namespace vcrm
