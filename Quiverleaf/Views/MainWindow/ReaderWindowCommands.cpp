#include "Quiverleaf/Views/MainWindow/ReaderWindowCommands.h"

namespace quiverleaf {
namespace {

using Group = ReaderModel::Group;

// The groups that the enabled rules and the states read.
const ReaderModel::Groups kFollowedGroups = ReaderModel::groups(
    {Group::report, Group::original, Group::mode, Group::loading, Group::history, Group::inspector, Group::browser});

Glib::VariantBase variant(const ReaderCommandState& state) {
    if (const auto* on = std::get_if<bool>(&state)) return Glib::Variant<bool>::create(*on);
    if (const auto* option = std::get_if<std::string>(&state)) return Glib::Variant<Glib::ustring>::create(*option);
    return {};
}

ReaderCommandState commandState(const Glib::VariantBase& value) {
    if (value.is_of_type(Glib::VARIANT_TYPE_BOOL)) {
        return Glib::VariantBase::cast_dynamic<Glib::Variant<bool>>(value).get();
    }
    if (value.is_of_type(Glib::VARIANT_TYPE_STRING)) {
        return Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(value).get().raw();
    }
    return std::monostate();
}

// A choice's action takes the option as its parameter.
std::string option(const Glib::VariantBase& parameter) {
    const auto state = parameter ? commandState(parameter) : ReaderCommandState();
    const auto* text = std::get_if<std::string>(&state);
    return text ? *text : std::string();
}

Glib::RefPtr<Gio::SimpleAction> makeAction(const ReaderCommandItem& item, const ReaderModel* model) {
    const std::string name(item.action);
    const auto initial = state(item, model);
    switch (item.kind) {
        case ReaderCommandKind::toggle: return Gio::SimpleAction::create_bool(name, std::get<bool>(initial));
        case ReaderCommandKind::choice:
            return Gio::SimpleAction::create_radio_string(name, std::get<std::string>(initial));
        case ReaderCommandKind::plain: break;
    }
    return Gio::SimpleAction::create(name);
}

} // namespace

ReaderWindowCommands::ReaderWindowCommands(ReaderModel* model, ReaderCommandContext context)
    : model_(model), context_(std::move(context)) {
    context_.model = model_;
    for (const auto& item : readerCommandItems()) {
        if (!isWindowCommand(item)) continue;
        auto action = makeAction(item, model_);
        connections_.push_back(action->signal_activate().connect([this, entry = &item](const Glib::VariantBase& value) {
            perform(*entry, context_, option(value));
        }));
        // A state asked for from outside (over the session bus) is reached through the command, like a click, so
        // that the action's state is always the model's.
        connections_.push_back(
            action->signal_change_state().connect([this, entry = &item](const Glib::VariantBase& value) {
                if (commandState(value) != state(*entry, model_)) perform(*entry, context_, option(value));
            }));
        entries_.push_back({&item, action});
    }
    if (model_) {
        connections_.push_back(model_->signalChanges().connect([this](const ReaderModel::Groups& changed) {
            if ((changed & kFollowedGroups).any()) refresh();
        }));
    }
    refresh();
}

// The window may be gone already, and its actions with it; those still held act no more.
ReaderWindowCommands::~ReaderWindowCommands() {
    for (auto& connection : connections_) connection.disconnect();
}

void ReaderWindowCommands::addTo(Gio::ActionMap& map) const {
    for (const auto& entry : entries_) map.add_action(entry.action);
}

void ReaderWindowCommands::refresh() {
    for (auto& entry : entries_) {
        // Both keep an unchanged value without a notification.
        entry.action->set_enabled(isEnabled(*entry.item, model_));
        if (const auto current = variant(state(*entry.item, model_))) entry.action->set_state(current);
    }
    refreshed_.emit();
}

} // namespace quiverleaf
