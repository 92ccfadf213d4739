#include "resources/Resources.h"

// The resources live in a static library: referencing their initialiser keeps them linked in.
static void InitResources() {
    Q_INIT_RESOURCE(orvex);
}

namespace {

void EnsureResources() {
    static const bool done = [] {
        InitResources();
        return true;
    }();
    (void)done;
}

} // namespace

QString IconResource(int id) {
    EnsureResources();
    return QStringLiteral(":/res/icon/%1.png").arg(id);
}

QString BitmapResource(int id) {
    EnsureResources();
    return QStringLiteral(":/res/bitmap/%1.png").arg(id);
}
