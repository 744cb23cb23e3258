#pragma once
// Fonts of the windows: the families they were drawn with first, then the free Ming-style face
// that stands in for them. Without it Qt picks the simplified-Chinese glyph forms.
#include <QFont>
#include <QStringList>

namespace brevix {

inline const QString kMingFallbackFamily = QStringLiteral("AR PL UMing TW");

// A font of these families, then the Ming fallback, at this point size.
inline QFont FontOf(QStringList families, qreal points)
{
    QFont font;
    families << kMingFallbackFamily;
    font.setFamilies(families);
    font.setPointSizeF(points);
    return font;
}

}  // namespace brevix
