#include "qt_dialog.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QWindow>
#include <algorithm>
#include <utility>

#include "dialog_layout.h"
#include "follow_layout.h"
#include "grid_view.h"
#include "program_icon.h"
#include "resource.h"

namespace korvel::ui {

namespace {

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

VirtualKey ToVirtualKey(int key) {
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return VirtualKey::kReturn;
        case Qt::Key_Escape:
            return VirtualKey::kEscape;
        default:
            return VirtualKey::kOther;
    }
}

// The system icon size, as an icon control shows it whatever its template says.
constexpr int kIconPixels = 32;

// The height of a closed combo box in dialog units, as of an edit box: the
// template's height is that of the open list.
constexpr int kComboUnits = 12;

}  // namespace

QtDialog::QtDialog(const res::DialogTemplate& dialog_template, DialogEvents& events,
                   QWidget* parent, const QString& font_family)
    : QDialog(parent), m_template(dialog_template), m_events(events), m_systemMenu(this) {
    // A dialog-type window is left out of task bars and kept above its owner.
    Qt::WindowFlags flags = dialog_template.in_taskbar ? Qt::Window : Qt::Dialog;
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (dialog_template.system_menu) {
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    }
    if (dialog_template.minimize_box) {
        flags |= Qt::WindowMinimizeButtonHint;
    }
    if (dialog_template.resizable) {
        flags |= Qt::WindowMaximizeButtonHint;
    }
    setWindowFlags(flags);
    setWindowTitle(FromUtf8(dialog_template.caption));
    QFont dialog_font = DialogFont(FromUtf8(dialog_template.font_face), dialog_template.point_size);
    if (!font_family.isEmpty()) {
        dialog_font.setFamily(font_family);
    }
    setFont(dialog_font);

    for (const res::ControlTemplate& control : dialog_template.controls) {
        m_widgets.push_back(AddControl(control));
    }
    PlaceControls(dialog_template);
    NameEditBoxesByTheirGroups(dialog_template);
    NameControlsByTheirLabels(dialog_template);
}

void QtDialog::PlaceControls(const res::DialogTemplate& dialog_template) {
    m_units = UnitsThatFit(dialog_template, font(), *style());
    m_placed.clear();
    for (std::size_t i = 0; i < m_widgets.size(); ++i) {
        const res::ControlTemplate& control = dialog_template.controls[i];
        QWidget* widget = m_widgets[i];
        QRect pixels = m_units.ToPixels(control.rect);
        if (control.kind == res::ControlKind::kIcon) {
            pixels.setSize(QSize(kIconPixels, kIconPixels));
        } else if (control.kind == res::ControlKind::kDropList ||
                   control.kind == res::ControlKind::kEditCombo) {
            pixels.setHeight(std::min(pixels.height(), std::max(m_units.ToPixelsY(kComboUnits),
                                                                widget->sizeHint().height())));
        }
        widget->setGeometry(pixels);
        m_placed.push_back(pixels);
    }
    m_templateSize =
        QSize(m_units.ToPixelsX(dialog_template.width), m_units.ToPixelsY(dialog_template.height));
    if (dialog_template.resizable) {
        setMinimumSize(m_templateSize);
        resize(m_templateSize);
    } else {
        setFixedSize(m_templateSize);
    }
}

void QtDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (!m_template.resizable || m_placed.size() != m_widgets.size()) {
        return;
    }
    for (std::size_t i = 0; i < m_widgets.size(); ++i) {
        m_widgets[i]->setGeometry(FollowedRect(m_placed[i], m_template.controls[i].follow,
                                               m_templateSize, event->size()));
    }
}

void QtDialog::NameEditBoxesByTheirGroups(const res::DialogTemplate& dialog_template) {
    // A screen reader names a box by its group's caption, as a sighted user
    // reads it.
    for (std::size_t i = 0; i < m_widgets.size(); ++i) {
        const res::ControlTemplate& edit = dialog_template.controls[i];
        if (edit.kind != res::ControlKind::kEdit) {
            continue;
        }
        for (const res::ControlTemplate& group : dialog_template.controls) {
            const res::DialogRect& outer = group.rect;
            if (group.kind == res::ControlKind::kGroupBox && edit.rect.x >= outer.x &&
                edit.rect.y >= outer.y && edit.rect.x + edit.rect.width <= outer.x + outer.width &&
                edit.rect.y + edit.rect.height <= outer.y + outer.height) {
                m_widgets[i]->setAccessibleName(FromUtf8(group.text));
                break;
            }
        }
    }
}

void QtDialog::NameControlsByTheirLabels(const res::DialogTemplate& dialog_template) {
    // A label just before a box in tab order is its caption (絞り込み before
    // the filter box): a screen reader names the box by it, and the label's
    // mnemonic, where it has one, gives the box the focus.
    for (std::size_t i = 0; i + 1 < m_widgets.size(); ++i) {
        const res::ControlTemplate& label = dialog_template.controls[i];
        const res::ControlKind next = dialog_template.controls[i + 1].kind;
        if (label.kind != res::ControlKind::kLabel || label.text.empty() ||
            (next != res::ControlKind::kEdit && next != res::ControlKind::kDropList &&
             next != res::ControlKind::kEditCombo && next != res::ControlKind::kGrid)) {
            continue;
        }
        if (auto* shown = qobject_cast<QLabel*>(m_widgets[i])) {
            shown->setBuddy(m_widgets[i + 1]);
        }
        m_widgets[i + 1]->setAccessibleName(FromUtf8(label.text));
    }
}

QtDialog::~QtDialog() = default;

QWidget* QtDialog::AddControl(const res::ControlTemplate& control) {
    const QString text = FromUtf8(control.text);
    const int id = control.id;
    QWidget* widget = nullptr;
    switch (control.kind) {
        case res::ControlKind::kPushButton:
        case res::ControlKind::kDefPushButton: {
            auto* button = new QPushButton(text, this);
            // A QDialog would make its first button the default on its own, and
            // Enter in the folder box would press it.
            const bool is_default = control.kind == res::ControlKind::kDefPushButton;
            button->setAutoDefault(is_default);
            button->setDefault(is_default);
            connect(button, &QPushButton::clicked, this, [this, id] { m_events.OnCommand(id); });
            widget = button;
            break;
        }
        case res::ControlKind::kAutoCheckBox: {
            auto* box = new QCheckBox(text, this);
            connect(box, &QCheckBox::clicked, this, [this, id] { m_events.OnCommand(id); });
            widget = box;
            break;
        }
        case res::ControlKind::kEdit: {
            auto* edit = new QLineEdit(text, this);
            connect(edit, &QLineEdit::textEdited, this,
                    [this, id] { m_events.OnControlChange(id); });
            widget = edit;
            break;
        }
        case res::ControlKind::kDropList:
        case res::ControlKind::kEditCombo:
            widget = AddComboBox(control);
            break;
        case res::ControlKind::kGrid:
            widget = AddGrid(control);
            break;
        case res::ControlKind::kGroupBox: {
            auto* group = new QGroupBox(text, this);
            // A frame drawn around its neighbours: it must not take their clicks.
            group->setAttribute(Qt::WA_TransparentForMouseEvents);
            // The frame's top line runs through the middle of the caption, as
            // the template places its neighbours for; styles that draw the
            // caption above the frame (Fusion) would run it through the
            // buttons placed beside the caption.
            group->setStyleSheet(QStringLiteral(
                "QGroupBox { border: 1px solid palette(mid); border-radius: 3px; margin-top: "
                "0.5em; }"
                "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left;"
                " left: 7px; padding: 0 2px; }"));
            widget = group;
            break;
        }
        case res::ControlKind::kIcon: {
            auto* label = new QLabel(this);
            label->setPixmap(ProgramIcon(control.image).pixmap(kIconPixels, kIconPixels));
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            widget = label;
            break;
        }
        case res::ControlKind::kLabel: {
            auto* label = new QLabel(text, this);
            // A label may show a table's name from the network: as
            // characters, never as markup Qt would guess it to be.
            label->setTextFormat(Qt::PlainText);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            widget = label;
            break;
        }
    }
    if (control.kind == res::ControlKind::kGroupBox) {
        widget->lower();
    }
    if (id != res::IDC_STATIC) {
        widget->setObjectName(QStringLiteral("id%1").arg(id));
        m_controls[id] = widget;
    }
    return widget;
}

QWidget* QtDialog::AddComboBox(const res::ControlTemplate& control) {
    const int id = control.id;
    auto* combo = new QComboBox(this);
    if (control.kind == res::ControlKind::kEditCombo) {
        combo->setEditable(true);
        // What is typed stays as typed: no item completes it, and Enter adds
        // no item.
        combo->setCompleter(nullptr);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setEditText(FromUtf8(control.text));
        connect(combo->lineEdit(), &QLineEdit::textEdited, this,
                [this, id] { m_events.OnControlChange(id); });
    }
    connect(combo, &QComboBox::activated, this, [this, id] { m_events.OnControlChange(id); });
    return combo;
}

QWidget* QtDialog::AddGrid(const res::ControlTemplate& control) {
    const int id = control.id;
    GridView::Handlers handlers;
    handlers.header_click = [this, id](std::size_t column) {
        m_events.OnGridHeaderClick(id, column);
    };
    handlers.activate = [this, id](std::size_t row) { m_events.OnGridActivate(id, row); };
    handlers.selection_change = [this, id] { m_events.OnGridSelectionChange(id); };
    handlers.copy = [this, id] { m_events.OnGridCopy(id); };
    return new GridView(this, std::move(handlers));
}

QWidget* QtDialog::Control(int id) const {
    const auto found = m_controls.find(id);
    return found != m_controls.end() ? found->second : nullptr;
}

void QtDialog::AppendSystemMenuSeparator() {
    m_systemMenu.addSeparator();
}

void QtDialog::AppendSystemMenuItem(unsigned command, const QString& text) {
    QAction* action = m_systemMenu.addAction(text);
    const qsizetype mnemonic = text.indexOf(QLatin1Char('&'));
    if (mnemonic >= 0 && mnemonic + 1 < text.size()) {
        // The entry is not on screen until the menu is open, so Alt and its
        // mnemonic choose it directly, as they would in a system menu.
        action->setShortcut(QKeySequence(QStringLiteral("Alt+") + text[mnemonic + 1].toUpper()));
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }
    connect(action, &QAction::triggered, this, [this, command] { m_events.OnSysCommand(command); });
    m_systemMenuItems[command] = action;
}

void QtDialog::EnableSystemMenuItem(unsigned command, bool enabled) {
    const auto found = m_systemMenuItems.find(command);
    if (found != m_systemMenuItems.end()) {
        found->second->setEnabled(enabled);
    }
}

void QtDialog::accept() {
    m_events.OnCommand(IDOK);
}

void QtDialog::reject() {
    m_events.OnCommand(IDCANCEL);
}

void QtDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The window receives every key-down from the window system before any
    // widget does, once, as the message loop would hand it to
    // PreTranslateMessage.
    if (QWindow* window = windowHandle()) {
        window->installEventFilter(this);
    }
}

bool QtDialog::eventFilter(QObject* watched, QEvent* event) {
    // On X11 the Menu key also comes as a context-menu request of its own,
    // which would open the focused box's menu beside the one opened for the
    // key below.
    if (event->type() == QEvent::ContextMenu && watched == windowHandle() &&
        static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard &&
        !m_systemMenu.isEmpty()) {
        return true;
    }
    if (event->type() == QEvent::KeyPress && watched == windowHandle()) {
        const auto* key_event = static_cast<QKeyEvent*>(event);
        if (m_events.PreTranslateMessage(KeyMessage{ToVirtualKey(key_event->key())})) {
            return true;
        }
        if (key_event->key() == Qt::Key_Menu && !m_systemMenu.isEmpty()) {
            const QWidget* focus = focusWidget();
            const QWidget* anchor = focus != nullptr ? focus : this;
            ShowSystemMenu(anchor->mapToGlobal(QPoint(0, anchor->height())));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void QtDialog::contextMenuEvent(QContextMenuEvent* event) {
    if (m_systemMenu.isEmpty()) {
        QDialog::contextMenuEvent(event);
        return;
    }
    ShowSystemMenu(event->globalPos());
}

void QtDialog::ShowSystemMenu(const QPoint& global_position) {
    m_systemMenu.popup(global_position);
}

}  // namespace korvel::ui
