#pragma once

#include <QList>
#include <QString>

namespace talvoro {

// One right that a user can have blocked: a page, a button or an action.
struct AclTag {
    int id = 0;
    QString formName;
    QString componentName;
    QString caption;
};

namespace Acl {

// Every user keeps this row in aclblocks so that a user without blocked tags can still log in.
inline constexpr int kMarkerTag = -1;

// Pages of the main window and the sidebar's update button.
inline constexpr int kTagGraphs = 1000;
inline constexpr int kTagSettings = 1010;
inline constexpr int kTagReports = 1020;
inline constexpr int kTagLive = 1030;
inline constexpr int kTagUpdate = 1040;
inline constexpr int kTagPartAssign = 1050;
inline constexpr int kTagPersonel = 1060;
inline constexpr int kTagMaintenance = 1070;
inline constexpr int kTagScrap = 1080;
inline constexpr int kTagWorkOrders = 1090;
// Part editor actions on the part-assignment page.
inline constexpr int kTagPartEditor = 2010;
inline constexpr int kTagDeletePart = 2020;
inline constexpr int kTagAppendPart = 2030;
// Customer editing on the work-orders page.
inline constexpr int kTagEditCustomers = 3010;

// The three constant lists of the rights catalogue.
const QList<AclTag>& mainTags();       // 1000 to 1090
const QList<AclTag>& partEditorTags(); // 2010 to 2030
const QList<AclTag>& customerTags();   // 3010
// All three lists in catalogue order.
const QList<AclTag>& builtInTags();

} // namespace Acl
} // namespace talvoro
