#pragma once
// The windows of creation/ that the editor opens while it is open: the sample
// window and the two pickers. They run on the editor's own connection and read
// its current records, so the editor hands them its datasets. The editor never
// includes creation/: module/RegisterWindows.cpp installs the real windows here,
// tests install fakes.
#include <QString>

#include <functional>

class QWidget;

namespace pellor::db {
class Connection;
class DataSet;
}

namespace pellor::frame {

// The sample window (modal; returns when it is closed). header: the editor's
// header dataset (its Pellor field is the sheet the list follows).
using SampleWindowFn = std::function<void(QWidget *owner, db::Connection &c, db::DataSet &header, int user)>;
// The price picker dropped down from anchor for the goods line (GOODSNO, PELLOR)
// of line; true with the chosen price, false (price untouched) otherwise.
using PricePickerFn = std::function<bool(db::Connection &c, db::DataSet &line, QWidget *anchor, double &price)>;
// The contact picker for the supplier (Nfirm) of header; true with the chosen name.
using ContactPickerFn = std::function<bool(QWidget *owner, db::Connection &c, db::DataSet &header, QString &contacter)>;

class CreationWindows {
public:
    static void setSampleWindow(SampleWindowFn f);
    static void setPricePicker(PricePickerFn f);
    static void setContactPicker(ContactPickerFn f);
    static void clear();

    static bool hasSampleWindow();
    static bool hasPricePicker();
    static bool hasContactPicker();

    // A missing window throws std::runtime_error naming it.
    static void openSample(QWidget *owner, db::Connection &c, db::DataSet &header, int user);
    static bool pickPrice(db::Connection &c, db::DataSet &line, QWidget *anchor, double &price);
    static bool pickContact(QWidget *owner, db::Connection &c, db::DataSet &header, QString &contacter);
};

} // namespace pellor::frame
