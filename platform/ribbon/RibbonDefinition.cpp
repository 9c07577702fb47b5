/*
 * Turns the definition text into a RibbonDefinition in two passes and answers lookups on the
 * result. ReadTree has Tokenize cut lines into a kind and attributes and nests the nodes by
 * indentation; Build then walks the roots, checks them and fills the plain structs, with
 * ReadElement doing the elements. Both passes report into one Errors object that the nodes point
 * to, and ParseRibbonDefinition hands out the definition only if that object is still empty.
 * FindAll's pointers lead into the definition's own lists, so they hold only while those lists are
 * neither changed nor destroyed.
 */
#include "platform/ribbon/RibbonDefinition.h"

#include <QStringList>

#include <functional>
#include <memory>

namespace {

// The first error met while parsing. Parsing goes on after an error (its results are thrown
// away), which keeps every step free of early-exit plumbing.
struct Errors {
    QString first;
    void Fail(int line, const QString& message) {
        // The message goes in with the last arg call, so a percent sign it quotes from the
        // definition text is not taken for a place marker.
        if (first.isEmpty())
            first = QStringLiteral("line %1: %2").arg(line).arg(message);
    }
};

// One line of the text, before its meaning is checked. The typed getters report a bad value under
// this node's line and still return something, so callers need no test after each read.
struct Node {
    // Not owned: the Errors of the running parse, which must outlive the node.
    Errors* errors = nullptr;
    int line = 0;
    QString kind;
    QMap<QString, QString> attrs; // a bare flag is stored with an empty value
    // Shared ownership keeps a child at a fixed address while the lists grow, which the raw
    // pointers in ReadTree's stack rely on. A copied node shares its children.
    QList<std::shared_ptr<Node>> children;

    bool Has(const QString& key) const { return attrs.contains(key); }
    QString Str(const QString& key) const { return attrs.value(key); }

    // An absent key gives the fallback without an error. A bare width holds an empty text, which
    // toInt rejects just as it does width=ten or a number too large for an int.
    int Int(const QString& key, int fallback) const {
        if (!attrs.contains(key))
            return fallback;
        bool ok = false;
        const int value = attrs.value(key).toInt(&ok);
        if (!ok)
            errors->Fail(line, QStringLiteral("%1 is not a number").arg(key));
        return value;
    }

    // Absent gives the fallback, bare or on gives true, off gives false. With a fallback of true,
    // leaving out keytips and writing it bare both mean on.
    bool Bool(const QString& key, bool fallback) const {
        if (!attrs.contains(key))
            return fallback;
        const QString value = attrs.value(key);
        if (value == QLatin1String("on") || value.isEmpty())
            return true;
        if (value != QLatin1String("off"))
            errors->Fail(line, QStringLiteral("%1 must be on or off").arg(key));
        return false;
    }

    // A key tip: one letter or digit, the key that is typed.
    QString KeyTip(const QString& key) const {
        const QString value = Str(key);
        // Has keeps an absent key legal while a bare keytip, whose value is empty, fails. The size
        // test comes first so that value[0] is read only when it exists. keytip=h gives H.
        if (Has(key) && (value.size() != 1 || !value[0].isLetterOrNumber()))
            errors->Fail(line, QStringLiteral("%1 must be one letter or digit").arg(key));
        return value.toUpper();
    }

    // "small,large" image pair.
    void Images(int& small, int& large) const {
        // Without the attribute both outputs keep what the caller put there, which for a
        // RibbonElementDef is -1, no image.
        if (!attrs.contains(QStringLiteral("image")))
            return;
        const QStringList parts = attrs.value(QStringLiteral("image")).split(QLatin1Char(','));
        bool ok1 = false, ok2 = false;
        // 3,-1 sets small to 3 and large to -1. A value with one part or three converts nothing,
        // so both flags stay false and the error below covers that case too.
        if (parts.size() == 2) {
            small = parts[0].toInt(&ok1);
            large = parts[1].toInt(&ok2);
        }
        if (!ok1 || !ok2)
            errors->Fail(line, QStringLiteral("image must be small,large"));
    }
};

// Splits one line (without its indentation) into the kind and its attributes.
void Tokenize(const QString& text, int line, Node& node, Errors& errors) {
    // For example, button id=7 text="A \"B\"" large gives the kind button and the attributes id 7,
    // text A "B" and large with an empty value.
    int i = 0;
    const int n = text.size();
    bool first = true;
    // Each round reads one word and consumes at least one character: a key can be empty only when
    // it stopped at an equals sign, which is then stepped over. Malformed text therefore cannot
    // stall the loop.
    while (i < n) {
        while (i < n && text[i] == QLatin1Char(' '))
            ++i;
        if (i >= n)
            break;
        QString key;
        while (i < n && text[i] != QLatin1Char(' ') && text[i] != QLatin1Char('='))
            key += text[i++];
        QString value;
        if (i < n && text[i] == QLatin1Char('=')) {
            ++i;
            if (i < n && text[i] == QLatin1Char('"')) {
                ++i;
                bool closed = false;
                while (i < n) {
                    const QChar c = text[i++];
                    if (c == QLatin1Char('"')) {
                        closed = true;
                        break;
                    }
                    // The escaped character is consumed here, so an escaped quote does not end the
                    // value. A backslash at the very end of the line is kept as text, and the
                    // unterminated quote is reported after the loop.
                    if (c == QLatin1Char('\\') && i < n) {
                        const QChar e = text[i++];
                        if (e == QLatin1Char('n'))
                            value += QLatin1Char('\n');
                        else if (e == QLatin1Char('"') || e == QLatin1Char('\\'))
                            value += e;
                        else
                            errors.Fail(line, QStringLiteral("unknown escape \\%1").arg(e));
                    } else {
                        value += c;
                    }
                }
                if (!closed)
                    errors.Fail(line, QStringLiteral("unterminated quote"));
                if (i < n && text[i] != QLatin1Char(' '))
                    errors.Fail(line, QStringLiteral("text after closing quote"));
            } else {
                // An unquoted value runs to the next space and may hold equals signs: a=b=c gives
                // a the value b=c. An empty one is an error, whereas a quoted empty value is
                // accepted and stored like a bare flag.
                while (i < n && text[i] != QLatin1Char(' '))
                    value += text[i++];
                if (value.isEmpty())
                    errors.Fail(line, QStringLiteral("%1 has no value").arg(key));
            }
        } else if (first) {
            // Only the first bare word becomes the kind; later ones fall through and are stored as
            // flags.
            node.kind = key;
            first = false;
            continue;
        }
        // Still set here when the line opened with an attribute, as in id=7 button.
        if (first)
            errors.Fail(line, QStringLiteral("a line must begin with its kind"));
        if (key.isEmpty())
            errors.Fail(line, QStringLiteral("attribute without a name"));
        if (node.attrs.contains(key))
            errors.Fail(line, QStringLiteral("%1 given twice").arg(key));
        node.attrs.insert(key, value);
    }
}

// Reads the whole text into a forest of nodes nested by indentation.
QList<std::shared_ptr<Node>> ReadTree(const QString& text, Errors& errors) {
    QList<std::shared_ptr<Node>> roots;
    // The raw pointers stay valid because roots and the children lists own the nodes, and nothing
    // is removed from those while reading.
    QList<std::pair<int, Node*>> stack; // (indent, node) of the open ancestors
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int index = 0; index < lines.size(); ++index) {
        // Skipped blank and comment lines count too, so the number matches the position in the
        // text.
        const int line = index + 1;
        QString raw = lines[index];
        // Splitting at the newline leaves the carriage return of a CRLF ending, which would
        // otherwise become part of the last word.
        if (raw.endsWith(QLatin1Char('\r')))
            raw.chop(1);
        int indent = 0;
        while (indent < raw.size() && raw[indent] == QLatin1Char(' '))
            ++indent;
        const QString body = raw.mid(indent);
        // '#' counts only as the first character after the indentation; further on it is ordinary
        // text.
        if (body.trimmed().isEmpty() || body.startsWith(QLatin1Char('#')))
            continue;
        // Only spaces count as indentation, so a leading tab ends up in the body and is caught
        // here as well.
        if (body.contains(QLatin1Char('\t')))
            errors.Fail(line, QStringLiteral("tabs are not allowed"));
        if (indent % 2 != 0)
            errors.Fail(line, QStringLiteral("indentation must be a multiple of two spaces"));
        auto node = std::make_shared<Node>();
        node->errors = &errors;
        node->line = line;
        Tokenize(body, line, *node, errors);
        // Closes siblings and deeper nodes, which leaves the parent on top. After indents 0, 2 and
        // 4, a line at 2 pops 4 and 2 and keeps 0.
        while (!stack.isEmpty() && stack.last().first >= indent)
            stack.removeLast();
        // Nesting deepens one level at a time: a line at 4 directly under one at 0 is expected at
        // 2 and fails, as does an indented first line, expected at 0.
        const int expected = stack.isEmpty() ? 0 : stack.last().first + 2;
        if (indent != expected)
            errors.Fail(line, QStringLiteral("unexpected indentation"));
        if (stack.isEmpty())
            roots.append(node);
        else
            stack.last().second->children.append(node);
        stack.append({indent, node.get()});
    }
    return roots;
}

// Without this check a misspelt attribute would go unnoticed, because the getters treat a key they
// cannot find as absent.
void CheckAttrs(const Node& node, const QStringList& allowed) {
    for (auto it = node.attrs.cbegin(); it != node.attrs.cend(); ++it)
        if (!allowed.contains(it.key()))
            node.errors->Fail(node.line,
                              QStringLiteral("%1 does not take %2").arg(node.kind, it.key()));
}

// The error names the first child's line, where the misplaced element stands, not the parent's.
void NoChildren(const Node& node) {
    if (!node.children.isEmpty())
        node.errors->Fail(node.children.first()->line,
                          QStringLiteral("%1 cannot hold elements").arg(node.kind));
}

// inMenu is true for the children of a menu button. Menus are one level deep: item is the only
// kind allowed in them, and an item may hold no children.
RibbonElementDef ReadElement(const Node& node, bool inMenu) {
    static const QMap<QString, RibbonKind> kinds = {
        {QStringLiteral("button"), RibbonKind::Button},
        {QStringLiteral("checkbox"), RibbonKind::CheckBox},
        {QStringLiteral("combo"), RibbonKind::ComboBox},
        {QStringLiteral("slider"), RibbonKind::Slider},
        {QStringLiteral("label"), RibbonKind::Label},
        {QStringLiteral("menubutton"), RibbonKind::MenuButton},
        {QStringLiteral("item"), RibbonKind::MenuItem},
    };
    if (!kinds.contains(node.kind))
        node.errors->Fail(node.line, QStringLiteral("unknown element %1").arg(node.kind));
    RibbonElementDef def;
    // For an unknown kind value() gives the enum's zero value, Button, so the checks below still
    // have a kind to work on; the error above already voids the result.
    def.kind = kinds.value(node.kind);
    // One comparison catches both mistakes, a non-item inside a menu and an item outside one.
    if ((def.kind == RibbonKind::MenuItem) != inMenu)
        node.errors->Fail(node.line, inMenu ? QStringLiteral("a menu holds only items")
                                            : QStringLiteral("an item belongs in a menu"));
    CheckAttrs(node, {"id", "name", "text", "image", "keytip", "commandkeytip", "large",
                      "description", "width", "min", "max", "pos", "zoom", "resizable", "radio"});
    def.id = node.Int(QStringLiteral("id"), 0);
    def.identifier = node.Str(QStringLiteral("name"));
    def.text = node.Str(QStringLiteral("text"));
    node.Images(def.smallImage, def.largeImage);
    def.keyTip = node.KeyTip(QStringLiteral("keytip"));
    def.commandKeyTip = node.KeyTip(QStringLiteral("commandkeytip"));
    // This and the other Has flags below count by presence, without the on and off values that
    // Bool reads.
    def.radioItems = node.Has(QStringLiteral("radio"));
    def.alwaysLarge = node.Has(QStringLiteral("large"));
    def.descriptionAlways = node.Has(QStringLiteral("description"));
    def.width = node.Int(QStringLiteral("width"), 0);
    def.rangeMin = node.Int(QStringLiteral("min"), 0);
    def.rangeMax = node.Int(QStringLiteral("max"), 100);
    // The fallback is the lower end, so min must be read first: min=10 max=50 gives pos 10.
    def.pos = node.Int(QStringLiteral("pos"), def.rangeMin);
    def.zoomButtons = node.Has(QStringLiteral("zoom"));
    def.resizableList = node.Has(QStringLiteral("resizable"));
    // A label sends no command and a menu button may merely open its menu, so these two may leave
    // the id at 0.
    const bool needsId = def.kind != RibbonKind::Label && def.kind != RibbonKind::MenuButton;
    if (needsId && def.id <= 0)
        node.errors->Fail(node.line, QStringLiteral("%1 needs a positive id").arg(node.kind));
    if (def.kind == RibbonKind::Slider && def.rangeMin > def.rangeMax)
        node.errors->Fail(node.line, QStringLiteral("min is above max"));
    if (!def.commandKeyTip.isEmpty() && (def.kind != RibbonKind::MenuButton || def.id <= 0))
        node.errors->Fail(node.line,
                          QStringLiteral("commandkeytip belongs to a menu button with a command"));
    if (def.radioItems && def.kind != RibbonKind::MenuButton)
        node.errors->Fail(node.line, QStringLiteral("radio belongs to a menu button"));
    if (def.kind == RibbonKind::MenuButton) {
        for (const auto& child : node.children)
            def.items.append(ReadElement(*child, true));
    } else {
        NoChildren(node);
    }
    return def;
}

QList<RibbonElementDef> ReadElements(const Node& parent) {
    QList<RibbonElementDef> elements;
    for (const auto& child : parent.children)
        elements.append(ReadElement(*child, false));
    return elements;
}

// Sections may come in any order. ribbon and application are limited to one each; repeated
// quickaccess, tabs and category sections add up in text order.
RibbonDefinition Build(const QList<std::shared_ptr<Node>>& roots, Errors& errors) {
    RibbonDefinition def;
    bool haveRibbon = false;
    bool haveApplication = false;
    // Parallel to def.quickAccess, entry for entry, so both must be appended to together.
    QList<int> quickAccessLines; // for the check below
    for (const auto& root : roots) {
        const Node& node = *root;
        if (node.kind == QLatin1String("ribbon")) {
            if (haveRibbon)
                node.errors->Fail(node.line, QStringLiteral("ribbon given twice"));
            haveRibbon = true;
            CheckAttrs(node, {"version", "tooltips", "descriptions", "keytips", "printpreview",
                              "menufont", "images"});
            NoChildren(node);
            // An absent version reads as 0 and fails like any value other than 1.
            def.version = node.Int(QStringLiteral("version"), 0);
            if (def.version != 1)
                node.errors->Fail(node.line, QStringLiteral("unsupported version"));
            def.tooltips = node.Bool(QStringLiteral("tooltips"), true);
            def.tooltipDescriptions = node.Bool(QStringLiteral("descriptions"), true);
            def.keyTips = node.Bool(QStringLiteral("keytips"), true);
            def.printPreview = node.Bool(QStringLiteral("printpreview"), false);
            def.menuFont = node.Bool(QStringLiteral("menufont"), false);
            def.buttonsStrip = node.Str(QStringLiteral("images"));
        } else if (node.kind == QLatin1String("application")) {
            if (haveApplication)
                node.errors->Fail(node.line, QStringLiteral("application given twice"));
            haveApplication = true;
            CheckAttrs(node, {"text", "image", "keytip", "small", "large", "recent", "recentlabel",
                              "recentwidth"});
            RibbonApplicationDef& app = def.application;
            app.caption = node.Str(QStringLiteral("text"));
            app.buttonImage = node.Str(QStringLiteral("image"));
            app.keyTip = node.KeyTip(QStringLiteral("keytip"));
            app.smallStrip = node.Str(QStringLiteral("small"));
            app.largeStrip = node.Str(QStringLiteral("large"));
            app.recentDocuments = node.Bool(QStringLiteral("recent"), false);
            app.recentLabel = node.Str(QStringLiteral("recentlabel"));
            app.recentWidth = node.Int(QStringLiteral("recentwidth"), 0);
            for (const auto& child : node.children) {
                if (child->kind == QLatin1String("bottom")) {
                    // bottom is a button under another name, so a renamed copy goes to
                    // ReadElement, which does not know that kind. The copy keeps the line and the
                    // Errors pointer, so its errors still name the right line.
                    Node asButton = *child;
                    asButton.kind = QStringLiteral("button");
                    app.bottomItems.append(ReadElement(asButton, false));
                } else {
                    app.items.append(ReadElement(*child, false));
                }
            }
        } else if (node.kind == QLatin1String("quickaccess")) {
            CheckAttrs(node, {});
            for (const auto& child : node.children) {
                if (child->kind != QLatin1String("button"))
                    child->errors->Fail(child->line, QStringLiteral("quick access holds buttons"));
                CheckAttrs(*child, {"id"});
                // An entry without an id gets 0 and cannot lead to a valid result, since a button
                // with id 0 is itself an error.
                def.quickAccess.append(child->Int(QStringLiteral("id"), 0));
                quickAccessLines.append(child->line);
            }
        } else if (node.kind == QLatin1String("tabs")) {
            CheckAttrs(node, {});
            def.tabElements += ReadElements(node);
        } else if (node.kind == QLatin1String("category")) {
            CheckAttrs(node, {"text", "keytip", "small", "large"});
            RibbonCategoryDef category;
            category.caption = node.Str(QStringLiteral("text"));
            category.keyTip = node.KeyTip(QStringLiteral("keytip"));
            category.smallStrip = node.Str(QStringLiteral("small"));
            category.largeStrip = node.Str(QStringLiteral("large"));
            for (const auto& child : node.children) {
                if (child->kind != QLatin1String("panel"))
                    child->errors->Fail(child->line, QStringLiteral("a category holds panels"));
                CheckAttrs(*child, {"text", "keytip", "image"});
                RibbonPanelDef panel;
                panel.caption = child->Str(QStringLiteral("text"));
                panel.keyTip = child->KeyTip(QStringLiteral("keytip"));
                panel.image = child->Int(QStringLiteral("image"), -1);
                panel.elements = ReadElements(*child);
                category.panels.append(panel);
            }
            def.categories.append(category);
        } else if (node.kind == QLatin1String("command")) {
            CheckAttrs(node, {"id", "name"});
            NoChildren(node);
            const int id = node.Int(QStringLiteral("id"), 0);
            if (id <= 0 || !node.Has(QStringLiteral("name")))
                node.errors->Fail(node.line, QStringLiteral("command needs an id and a name"));
            if (def.commands.contains(id))
                node.errors->Fail(node.line, QStringLiteral("command %1 given twice").arg(id));
            def.commands.insert(id, node.Str(QStringLiteral("name")));
        } else if (node.kind == QLatin1String("prompt")) {
            CheckAttrs(node, {"id", "text"});
            NoChildren(node);
            // Prompts and commands have separate maps, so one id may have both; a second prompt
            // for the same id is an error, not an overwrite.
            const int id = node.Int(QStringLiteral("id"), 0);
            if (id <= 0 || !node.Has(QStringLiteral("text")))
                node.errors->Fail(node.line, QStringLiteral("prompt needs an id and a text"));
            if (def.prompts.contains(id))
                node.errors->Fail(node.line, QStringLiteral("prompt %1 given twice").arg(id));
            def.prompts.insert(id, node.Str(QStringLiteral("text")));
        } else {
            node.errors->Fail(node.line, QStringLiteral("unknown section %1").arg(node.kind));
        }
    }
    if (!haveRibbon)
        errors.Fail(1, QStringLiteral("the ribbon line is missing"));

    // A quick access entry copies a category button, which must exist.
    for (int i = 0; i < def.quickAccess.size(); ++i) {
        // This waits until all roots are read because quickaccess may precede the categories it
        // refers to. Only buttons standing directly in a panel count, not the items of a menu.
        const int id = def.quickAccess[i];
        bool found = false;
        for (const auto& category : def.categories)
            for (const auto& panel : category.panels)
                for (const auto& element : panel.elements)
                    found = found || (element.id == id && element.kind == RibbonKind::Button);
        if (!found)
            errors.Fail(quickAccessLines[i],
                        QStringLiteral("quick access button %1 is not in a category").arg(id));
    }
    return def;
}

// Adds matches depth first, a menu button before its items. The pointers refer into elements, so
// the caller must pass a list that outlives them, never a temporary.
void Collect(const QList<RibbonElementDef>& elements, int id,
             QList<const RibbonElementDef*>& found) {
    for (const auto& element : elements) {
        if (element.id == id)
            found.append(&element);
        Collect(element.items, id, found);
    }
}

} // namespace

// A category button 7 that is also on the toolbar makes FindAll(7) return the same pointer twice,
// once for the category and once for the copy.
QList<const RibbonElementDef*> RibbonDefinition::FindAll(int id) const {
    QList<const RibbonElementDef*> found;
    Collect(application.items, id, found);
    Collect(application.bottomItems, id, found);
    for (const auto& category : categories)
        for (const auto& panel : category.panels)
            Collect(panel.elements, id, found);
    for (int copy : quickAccess) {
        if (copy != id)
            continue;
        // The toolbar stores only ids, so the first category element with that id stands for the
        // copy.
        QList<const RibbonElementDef*> original;
        for (const auto& category : categories)
            for (const auto& panel : category.panels)
                Collect(panel.elements, id, original);
        // Parsing guarantees a match, but a definition filled in by other code may have none; the
        // entry then adds nothing.
        if (!original.isEmpty())
            found.append(original.first());
    }
    Collect(tabElements, id, found);
    return found;
}

// "Opens a file\nOpen" has the status "Opens a file" and the title "Open".
QString PromptStatus(const QString& prompt) {
    const qsizetype newline = prompt.indexOf(QLatin1Char('\n'));
    return newline < 0 ? prompt : prompt.left(newline);
}

// Cuts at the first newline only, so further newlines stay in the title.
QString PromptTitle(const QString& prompt) {
    const qsizetype newline = prompt.indexOf(QLatin1Char('\n'));
    return newline < 0 ? QString() : prompt.mid(newline + 1);
}

// error is left untouched on success. An empty text fails, because it has no ribbon line.
std::optional<RibbonDefinition> ParseRibbonDefinition(const QString& text, QString* error) {
    // Declared before roots so that it outlives the nodes, which point to it.
    Errors errors;
    const QList<std::shared_ptr<Node>> roots = ReadTree(text, errors);
    RibbonDefinition def = Build(roots, errors);
    if (errors.first.isEmpty())
        return def;
    if (error)
        *error = errors.first;
    return std::nullopt;
}
