#include "app/LookupComboBox.h"

#include <QAbstractItemView>

void TLookupComboBox::hidePopup()
{
    // Qt also comes here whenever the box is hidden (another tab, the window
    // minimised or closed) with no list showing: that closes nothing.
    const bool listShowing = view()->window()->isVisible();
    QComboBox::hidePopup();
    // Told once the picked entry has become current.
    if (listShowing)
        QMetaObject::invokeMethod(this, &TLookupComboBox::closedUp, Qt::QueuedConnection);
}
