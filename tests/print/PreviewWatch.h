#pragma once
// Stands in for the user at the modal preview: remembers how many pages each preview was given,
// and does what the test asks of the user before the preview closes. It answers the previews of
// the test's Seams (tests/support/Seams.h), or of a Seams of its own when the test has none.
#include "report/ReportPreview.h"
#include "support/Seams.h"

#include <QList>
#include <functional>
#include <memory>

namespace kvor::testing {

class PreviewWatch {
public:
    PreviewWatch() {
        m_seams = dynamic_cast<Seams*>(&interaction());
        if (!m_seams) {
            m_own = std::make_unique<Seams>();
            m_seams = m_own.get();
        }
        m_seams->windowWatch = [this](QDialog& d) -> std::optional<int> {
            auto* preview = qobject_cast<TReportPreview*>(&d);
            if (!preview) return std::nullopt;
            pages << preview->pageCount();
            if (act) act(*preview);
            return 0;
        };
    }
    ~PreviewWatch() { m_seams->windowWatch = {}; }
    PreviewWatch(const PreviewWatch&) = delete;
    PreviewWatch& operator=(const PreviewWatch&) = delete;

    // The seams that answer the preview's own questions (file, printer, errors).
    Seams& seams() const { return *m_seams; }

    QList<int> pages;
    std::function<void(TReportPreview&)> act; // the user's doing in each preview; none by default

private:
    std::unique_ptr<Seams> m_own;
    Seams* m_seams = nullptr;
};

} // namespace kvor::testing
