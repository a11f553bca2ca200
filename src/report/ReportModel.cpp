/*
 * Builds the banded report model: page geometry, the element kinds, and the bands and report that
 * own them. The report owns its bands and each band owns its elements through unique_ptr, so the
 * references the adders return stay valid for chained setters and layout pointers until their band
 * is replaced. At print time each element's render adds TPrimitive values to the target page. Text
 * does the most work there: a hook may change it, then an auto-sized text is shrunk and cut
 * against its clip span before its box is measured.
 */
#include "report/ReportModel.h"

#include "report/ReportFonts.h"
#include "tablestore/DsDataSet.h"

#include <cmath>

namespace {
// One screen pixel at 96 pixels per inch: the unit of picture sizes and pen widths.
constexpr double mmPerPixel = 25.4 / 96.0;
} // namespace

namespace kvor {

// Only margins and columns are set; paper size, copies and duplex keep the struct's defaults of
// 210 x 297 mm, one copy and one side.
TPageSetup TPageSetup::a4(double left, double right, double top, double bottom, int columns) {
    TPageSetup page;
    page.LeftMargin = left;
    page.RightMargin = right;
    page.TopMargin = top;
    page.BottomMargin = bottom;
    page.Columns = columns;
    return page;
}

// A positive ColumnWidth wins; otherwise the space between the margins is shared. a4(5, 0, 0, 0,
// 2) gives (210 - 5 - 0) / 2 = 102.5 mm, and a Columns of 0 or less counts as one.
double TPageSetup::columnWidth() const {
    if (ColumnWidth > 0) return ColumnWidth;
    return (PaperWidth - LeftMargin - RightMargin) / std::max(1, Columns);
}

TReportFont TReportFont::bold(bool on) const {
    TReportFont f = *this;
    f.Bold = on;
    return f;
}

TReportFont TReportFont::italic(bool on) const {
    TReportFont f = *this;
    f.Italic = on;
    return f;
}

TReportFont TReportFont::sized(double points) const {
    TReportFont f = *this;
    f.Size = points;
    return f;
}

TReportElement::TReportElement(QString name, double left, double top, double width, double height)
    : Name(std::move(name)), Left(left), Top(top), Width(width), Height(height) {}

TReportElement::~TReportElement() = default;

// Starts with a zero box: an auto-sized text without a width takes its extent from the design
// caption when rendered.
TReportText::TReportText(QString name, double left, double top, const TReportFont& font)
    : TReportElement(std::move(name), left, top, 0, 0), Font(font) {}

// Turns auto-size off, so render places the text in this box with word wrap and ignores any clip
// span.
TReportText& TReportText::box(double width, double height) {
    AutoSize = false;
    Width = width;
    Height = height;
    return *this;
}

// Width is measured from Left: a text at 11.1 with rightEdge(18.5) gets width 7.4, and every
// printed text ends at 18.5 whatever its length.
TReportText& TReportText::rightEdge(double right) {
    AutoSize = true;
    Alignment = TAlignment::Right;
    Width = right - Left;
    return *this;
}

TReportText& TReportText::alignRight() {
    Alignment = TAlignment::Right;
    return *this;
}

TReportText& TReportText::center() {
    Alignment = TAlignment::Center;
    return *this;
}

TReportText& TReportText::transparent(bool on) {
    Transparent = on;
    return *this;
}

TReportText& TReportText::clip(double left, double right) {
    ClipLeft = left;
    ClipRight = right;
    return *this;
}

TReportText& TReportText::shrinkToFit(bool on) {
    ShrinkToFit = on;
    return *this;
}

TReportText& TReportText::onPrint(PrintHook hook) {
    OnPrint = std::move(hook);
    return *this;
}

TReportText& TReportText::off() {
    Enabled = false;
    return *this;
}

namespace {

// The font made smaller, a tenth of a point at a time, until the text fits the width on one line
// with a blank to spare, so that it does not run into a neighbour's text; never below the smallest
// size a text shrinks to. A text that fits as designed keeps its font.
TReportFont fittedFont(TReportFont font, const QString& text, double width) {
    // A text that fits as measured keeps its size; only one that does not fit must then fit with a
    // trailing blank.
    if (reportTextWidth(font, text) <= width) return font;
    const QString spaced = text + u' ';
    double textWidth = reportTextWidth(font, spaced);
    // Each pass scales the size by the width's share of the text's width and rounds down to a
    // tenth: 10 pt with 60 mm of text in 50 mm gives floor(83.3) / 10 = 8.3 pt. Rounding down
    // makes every pass smaller, and the loop stops at kMinShrinkPoints even if the text is still
    // too wide.
    while (textWidth > width && font.Size > TReportText::kMinShrinkPoints) {
        font.Size =
            std::max(TReportText::kMinShrinkPoints, std::floor(font.Size * width / textWidth * 10) / 10);
        textWidth = reportTextWidth(font, spaced);
    }
    return font;
}

// The characters of the text that fit the width, taken from its end when keepEnd, else from its
// start. The rest never reaches the page, not even as invisible text of a PDF file.
QString cutToWidth(const TReportFont& font, QString text, double width, bool keepEnd) {
    // Drops one character per pass and measures again, so a right-aligned text loses its start and
    // keeps the characters at its fixed right edge; a width too small for one character leaves an
    // empty text.
    while (!text.isEmpty() && reportTextWidth(font, text) > width) {
        if (keepEnd)
            text.remove(0, 1);
        else
            text.chop(1);
    }
    return text;
}

} // namespace

void TReportText::render(TRenderTarget& target) {
    // Enabled and emptiness are checked after the hook, so a hook that empties the text or
    // switches the element off stops it here.
    QString text = sourceText(target.Report);
    if (OnPrint) OnPrint(*this, text);
    if (!Enabled || text.isEmpty()) return;

    TPrimitive p;
    p.Kind = primitiveKind();
    p.Name = Name;
    p.Font = Font;
    p.Alignment = Alignment;
    p.Opaque = !Transparent;
    const QPointF at = target.Origin + QPointF(Left, Top);
    if (AutoSize && p.Kind == TPrimitiveKind::Text) {
        // The design box: as wide as given, or as the design caption when no width is given.
        const double designWidth = Width > 0 ? Width : reportTextWidth(Font, m_designCaption);
        // The room from the text's anchor (left edge, right edge or centre) to the clip span's edges.
        const double spanLeft = ClipLeft - Left, spanRight = ClipRight - Left;
        // Without a clip both span edges are infinite, and so is the room: nothing is shrunk or
        // cut. Left-aligned text grows towards ClipRight, right-aligned text grows left from its
        // box's right edge towards ClipLeft, and centred text grows both ways, so it gets twice
        // the nearer half. Left 10, design width 20 and clip 12 to 40 give 2 * min(10 - 2, 30 -
        // 10) = 16, from 12 to 28.
        double room = spanRight;
        if (Alignment == TAlignment::Right)
            room = designWidth - spanLeft;
        else if (Alignment == TAlignment::Center)
            room = 2 * std::min(designWidth / 2 - spanLeft, spanRight - designWidth / 2);
        // Shrinking comes before cutting, so characters are cut only when even kMinShrinkPoints is
        // too wide.
        if (ShrinkToFit) p.Font = fittedFont(Font, text, room);
        text = cutToWidth(p.Font, text, room, Alignment == TAlignment::Right);
        if (text.isEmpty()) return;
        // The box is as wide as the printed text at its final font; the offset keeps the design
        // box's right edge or centre in place.
        const double width = reportTextWidth(p.Font, text);
        double left = 0;
        if (Alignment == TAlignment::Right)
            left = designWidth - width;
        else if (Alignment == TAlignment::Center)
            left = (designWidth - width) / 2;
        p.Box = QRectF(at.x() + left, at.y(), width, reportLineHeight(p.Font));
    } else {
        // A fixed box shrinks against its own width and ignores the clip span; only plain text is
        // marked to wrap.
        if (ShrinkToFit && p.Kind == TPrimitiveKind::Text) p.Font = fittedFont(Font, text, Width);
        p.Box = QRectF(at, QSizeF(Width, Height));
        p.WordWrap = p.Kind == TPrimitiveKind::Text;
    }
    p.Text = text;
    target.Page.append(p);
}

TReportLabel::TReportLabel(QString name, const QString& caption, double left, double top,
                           const TReportFont& font)
    : TReportText(std::move(name), left, top, font) {
    // Caption is what prints and a band hook may change it; the design caption keeps the extent
    // the layout was drawn with.
    Caption = caption;
    m_designCaption = caption;
}

QString TReportLabel::sourceText(const TReport&) const {
    return Caption;
}

QString reportFieldText(const TReport& report, TDataSet* table, const QString& fieldName) {
    // An explicit table wins over the report's; the value comes from whatever record the table
    // stands on when render runs.
    TDataSet* ds = table ? table : report.DataSet;
    // Without a table or a current record a field prints as an empty text, as on an empty report.
    if (!ds || !ds->Active() || ds->IsEmpty()) return {};
    return ds->FieldByName(fieldName)->DisplayText();
}

TReportDBText::TReportDBText(QString name, QString fieldName, double left, double top,
                             const TReportFont& font)
    : TReportText(std::move(name), left, top, font), FieldName(std::move(fieldName)) {}

QString TReportDBText::sourceText(const TReport& report) const {
    return reportFieldText(report, DataSet, FieldName);
}

TReportExprText::TReportExprText(QString name, QString firstField, QString secondField, double left,
                                 double top, const TReportFont& font)
    : TReportText(std::move(name), left, top, font), FieldName(std::move(firstField)),
      SecondFieldName(std::move(secondField)) {}

QString TReportExprText::sourceText(const TReport& report) const {
    // Both fields always come from the report's own table, with no separator: AB and 12 print as
    // AB12.
    return reportFieldText(report, nullptr, FieldName) + reportFieldText(report, nullptr, SecondFieldName);
}

TReportRotatedText::TReportRotatedText(QString name, const QString& caption, double left, double top,
                                       double width, double height, const TReportFont& font)
    : TReportLabel(std::move(name), caption, left, top, font) {
    box(width, height);
}

TReportImage::TReportImage(QString name, double left, double top, double width, double height)
    : TReportElement(std::move(name), left, top, width, height) {}

TReportImage& TReportImage::stretch(bool on) {
    Stretch = on;
    return *this;
}

TReportImage& TReportImage::off() {
    Enabled = false;
    return *this;
}

void TReportImage::render(TRenderTarget& target) {
    if (Picture.isNull()) return;
    TPrimitive p;
    p.Kind = TPrimitiveKind::Image;
    p.Name = Name;
    p.Box = QRectF(target.Origin + QPointF(Left, Top), QSizeF(Width, Height));
    p.Image = Picture;
    // Unstretched, the picture keeps its size at 96 pixels per inch from the box's corner: 100
    // pixels wide makes 100 × 25.4 / 96 ≈ 26.5 mm, and Box stays the area it is cut to.
    p.ImageRect = Stretch ? p.Box
                          : QRectF(p.Box.topLeft(),
                                   QSizeF(Picture.width() * mmPerPixel, Picture.height() * mmPerPixel));
    target.Page.append(p);
}

TReportShape::TReportShape(QString name, TShapeKind shape, double left, double top, double width,
                           double height, int pen)
    : TReportElement(std::move(name), left, top, width, height), Shape(shape), Pen(pen) {}

void TReportShape::render(TRenderTarget& target) {
    TPrimitive p;
    p.Name = Name;
    // A pen below one counts as one pixel: Pen 3 draws 3 × 25.4 / 96 ≈ 0.79 mm.
    p.PenWidth = std::max(1, Pen) * mmPerPixel;
    const QPointF at = target.Origin + QPointF(Left, Top);
    switch (Shape) {
    case TShapeKind::Rectangle:
        p.Kind = TPrimitiveKind::Rectangle;
        p.Box = QRectF(at, QSizeF(Width, Height));
        break;
    case TShapeKind::HorizontalLine:
        p.Kind = TPrimitiveKind::Line;
        p.Box = QRectF(at, QSizeF(Width, 0));
        break;
    case TShapeKind::VerticalLine:
        p.Kind = TPrimitiveKind::Line;
        p.Box = QRectF(at, QSizeF(0, Height));
        break;
    }
    target.Page.append(p);
}

TReportBand::TReportBand(QString name, double height, const TReport* report)
    : Name(std::move(name)), Height(height), m_report(report) {}

// The band takes ownership and sets the back pointer; the reference survives the vector's growth
// because each element has its own allocation.
template <class T> T& TReportBand::add(std::unique_ptr<T> element) {
    T& ref = *element;
    ref.m_band = this;
    m_elements.push_back(std::move(element));
    return ref;
}

// Each text copies this font when it is added, so a later change to DefaultFont reaches only texts
// added afterwards.
TReportFont TReportBand::defaultFont() const {
    return m_report ? m_report->DefaultFont : TReportFont{};
}

TReportLabel& TReportBand::text(const QString& name, const QString& caption, double left, double top,
                                const TReportFont& font) {
    return add(std::make_unique<TReportLabel>(name, caption, left, top, font));
}

TReportLabel& TReportBand::text(const QString& name, const QString& caption, double left, double top) {
    return text(name, caption, left, top, defaultFont());
}

TReportDBText& TReportBand::field(const QString& name, const QString& fieldName, double left, double top,
                                  const TReportFont& font) {
    return add(std::make_unique<TReportDBText>(name, fieldName, left, top, font));
}

TReportDBText& TReportBand::field(const QString& name, const QString& fieldName, double left, double top) {
    return field(name, fieldName, left, top, defaultFont());
}

TReportExprText& TReportBand::expr(const QString& name, const QString& firstField, const QString& secondField,
                                   double left, double top, const TReportFont& font) {
    return add(std::make_unique<TReportExprText>(name, firstField, secondField, left, top, font));
}

TReportRotatedText& TReportBand::rotated(const QString& name, const QString& caption, double left, double top,
                                         double width, double height, const TReportFont& font) {
    return add(std::make_unique<TReportRotatedText>(name, caption, left, top, width, height, font));
}

TReportImage& TReportBand::image(const QString& name, double left, double top, double width, double height) {
    return add(std::make_unique<TReportImage>(name, left, top, width, height));
}

TReportShape& TReportBand::rectangle(const QString& name, double left, double top, double width,
                                     double height, int pen) {
    return add(std::make_unique<TReportShape>(name, TShapeKind::Rectangle, left, top, width, height, pen));
}

TReportShape& TReportBand::hline(const QString& name, double left, double top, double width, int pen) {
    return add(std::make_unique<TReportShape>(name, TShapeKind::HorizontalLine, left, top, width, 0, pen));
}

TReportShape& TReportBand::vline(const QString& name, double left, double top, double height, int pen) {
    return add(std::make_unique<TReportShape>(name, TShapeKind::VerticalLine, left, top, 0, height, pen));
}

// The first element of that name in the order added; a later one of the same name cannot be found
// this way.
TReportElement* TReportBand::find(const QString& name) const {
    for (const auto& e : m_elements)
        if (e->Name == name) return e.get();
    return nullptr;
}

TReport::TReport() = default;
TReport::~TReport() = default;

TReportBand& TReport::detail(const QString& name, double height) {
    // A second call replaces the band, destroying the old band and every element it owned.
    m_detail = std::make_unique<TReportBand>(name, height, this);
    return *m_detail;
}

TReportBand& TReport::summary(const QString& name, double height, bool forceNewPage) {
    m_summary = std::make_unique<TReportBand>(name, height, this);
    m_summary->ForceNewPage = forceNewPage;
    return *m_summary;
}

TReportElement* TReport::find(const QString& name) const {
    // The detail band is searched before the summary, so a name in both finds the detail element;
    // a band not yet made is passed over.
    for (const TReportBand* band : {m_detail.get(), m_summary.get()})
        if (band)
            if (TReportElement* e = band->find(name)) return e;
    return nullptr;
}

} // namespace kvor
