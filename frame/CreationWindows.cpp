/*
 * Keeps one installed function for each of the three creation windows in a single record, which
 * the set calls fill and clear() empties. openSample, pickPrice and pickContact pass their
 * arguments to the installed function and return its result. When no function is installed they
 * throw std::runtime_error naming the window, so the real windows or fakes must be installed
 * before the editor opens any of them.
 */
#include "frame/CreationWindows.h"

#include <stdexcept>

namespace pellor::frame {

namespace {

struct Installed {
    SampleWindowFn sample;
    PricePickerFn price;
    ContactPickerFn contact;
};

Installed &installed()
{
    // A function-local static is built on its first use, so installing from any other static's
    // initializer still finds it ready.
    static Installed s;
    return s;
}

[[noreturn]] void missing(const char *window)
{
    throw std::runtime_error(std::string("window not registered: ") + window);
}

} // namespace

void CreationWindows::setSampleWindow(SampleWindowFn f) { installed().sample = std::move(f); }
void CreationWindows::setPricePicker(PricePickerFn f) { installed().price = std::move(f); }
void CreationWindows::setContactPicker(ContactPickerFn f) { installed().contact = std::move(f); }

void CreationWindows::clear()
{
    // Assigning a fresh record drops all three functions at once, so every has… call answers false
    // afterwards.
    installed() = Installed();
}

bool CreationWindows::hasSampleWindow() { return bool(installed().sample); }
bool CreationWindows::hasPricePicker() { return bool(installed().price); }
bool CreationWindows::hasContactPicker() { return bool(installed().contact); }

void CreationWindows::openSample(QWidget *owner, db::Connection &c, db::DataSet &header, int user)
{
    if (!installed().sample)
        missing("TfrPellor_Sample");
    installed().sample(owner, c, header, user);
}

bool CreationWindows::pickPrice(db::Connection &c, db::DataSet &line, QWidget *anchor, double &price)
{
    if (!installed().price)
        missing("TfrPellor_SelectNfirm");
    return installed().price(c, line, anchor, price);
}

bool CreationWindows::pickContact(QWidget *owner, db::Connection &c, db::DataSet &header, QString &contacter)
{
    if (!installed().contact)
        missing("TfrPellor_FirmContacter");
    return installed().contact(owner, c, header, contacter);
}

} // namespace pellor::frame
