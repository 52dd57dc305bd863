#pragma once

#include <QComboBox>

// The class selector: a drop-down list that tells when it closes, after the
// picked entry has been made current.
class TLookupComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void hidePopup() override;
signals:
    void closedUp();
};
