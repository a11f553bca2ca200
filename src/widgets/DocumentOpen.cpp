/*
 * Passes the document to whichever interaction is in use.
 */
#include "widgets/DocumentOpen.h"

#include "widgets/Interaction.h"

namespace kvor {

void openDocumentOrTell(const QString& path, QWidget* owner) {
    interaction().OpenDocument(path, owner);
}

} // namespace kvor
