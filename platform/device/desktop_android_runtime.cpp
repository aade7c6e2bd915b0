#include "platform/device/desktop_android_runtime.h"

#include <charconv>
#include <cstdlib>

#include "platform/core/files.h"
#include "platform/device/process_launcher.h"
#include "platform/scene/engine.h"

namespace engine {

// Something a handle names: a class, an object of one of the classes above.
struct DesktopAndroidRuntime::Thing : std::enable_shared_from_this<Thing> {
    virtual ~Thing() = default;
    virtual std::string Type() const = 0;
    // The default for Things without static fields. ClassThing also ends here for a field it does
    // not have, so the error is worded in one place.
    virtual JavaResult Get(DesktopAndroidRuntime& /*rt*/, std::string_view field) {
        throw JavaError("NoSuchFieldError: no static field " + std::string(field) + " in " +
                        Type());
    }
    virtual JavaResult Call(DesktopAndroidRuntime& rt, std::string_view method,
                            std::span<const JavaArg> args) = 0;

    // Being noreturn, it can close a Call override that has no result left to give. The overrides
    // use it for arguments of the wrong kind as well as for unknown names and counts.
    [[noreturn]] void NoMethod(std::string_view method, std::span<const JavaArg> args) const {
        throw JavaError("NoSuchMethodError: no method " + std::string(method) + " with " +
                        std::to_string(args.size()) + " argument(s) in " + Type());
    }
};

// What the objects need of the runtime that holds them.
struct RuntimeAccess {
    using Thing = DesktopAndroidRuntime::Thing;

    // Makes a new handle even when the Thing already has one, so the same object may be live under
    // several numbers.
    static JavaResult Give(DesktopAndroidRuntime& rt, std::shared_ptr<Thing> thing) {
        return JavaRef{rt.Give(std::move(thing))};
    }
    // The object an argument names, of type T; none for a null argument.
    template <class T>
    static std::shared_ptr<T> Object(DesktopAndroidRuntime& rt, const JavaArg& arg,
                                     std::string_view what, bool may_be_null = false) {
        if (std::holds_alternative<JavaNull>(arg) && may_be_null)
            return nullptr;
        const JavaRef* ref = std::get_if<JavaRef>(&arg);
        // Null comes in two forms, JavaNull or a JavaRef with handle 0. Handles count up from 1,
        // so 0 is free to mean null.
        if (!ref || ref->handle == 0) {
            if (may_be_null && ref)
                return nullptr;
            throw JavaError("IllegalArgumentException: " + std::string(what) +
                            " expects an object");
        }
        auto it = rt.handles_.find(ref->handle);
        if (it == rt.handles_.end())
            throw JavaError("IllegalStateException: " + std::string(what) +
                            " got a released handle");
        // The cast tells a live handle of the wrong class from a released one. The result shares
        // ownership, so the object stays valid even if its handle is released meanwhile.
        auto typed = std::dynamic_pointer_cast<T>(it->second);
        if (!typed)
            throw JavaError("IllegalArgumentException: " + std::string(what) + " got a " +
                            it->second->Type());
        return typed;
    }
};

namespace {

using Thing = DesktopAndroidRuntime::Thing;

constexpr std::string_view kVersionClass = "android.os.Build$VERSION";
constexpr std::string_view kColumnsClass = "android.provider.MediaStore$MediaColumns";
constexpr std::string_view kImagesClass = "android.provider.MediaStore$Images$Media";

// The reference points into the caller's args and is valid only as long as they are.
const std::string& StringArg(std::span<const JavaArg> args, size_t i, std::string_view what) {
    // An argument that is absent and one of another kind both give null here and so raise the same
    // error.
    const std::string* s = i < args.size() ? std::get_if<std::string>(&args[i]) : nullptr;
    if (!s)
        throw JavaError("IllegalArgumentException: " + std::string(what) + " expects a String");
    return *s;
}

// Accepts the same two forms of null as RuntimeAccess::Object.
bool IsNull(const JavaArg& arg) {
    const JavaRef* ref = std::get_if<JavaRef>(&arg);
    return std::holds_alternative<JavaNull>(arg) || (ref && ref->handle == 0);
}

// Holds the address as text only. When the uri comes back as an argument, EntryOf reads the entry
// id out of that text again.
struct UriThing : Thing {
    explicit UriThing(std::string text) : text(std::move(text)) {}
    std::string text;
    std::string Type() const override { return "android.net.Uri"; }
    JavaResult Call(DesktopAndroidRuntime&, std::string_view method,
                    std::span<const JavaArg> args) override {
        if (method == "toString" && args.empty())
            return text;
        NoMethod(method, args);
    }
};

struct ClassThing : Thing {
    explicit ClassThing(std::string name) : name(std::move(name)) {}
    std::string name;
    std::string Type() const override { return "java.lang.Class<" + name + ">"; }
    JavaResult Get(DesktopAndroidRuntime& rt, std::string_view field) override {
        if (name == kVersionClass && field == "SDK_INT")
            return JavaInt{rt.ApiLevel()};
        if (name == kColumnsClass) {
            if (field == "DISPLAY_NAME")
                return std::string(DesktopMediaStore::kDisplayName);
            if (field == "MIME_TYPE")
                return std::string(DesktopMediaStore::kMimeType);
            if (field == "RELATIVE_PATH" && rt.ApiLevel() >= 29)
                return std::string(DesktopMediaStore::kRelativePath);
        }
        if (name == kImagesClass && field == "EXTERNAL_CONTENT_URI")
            return RuntimeAccess::Give(
                rt, std::make_shared<UriThing>(DesktopMediaStore::kCollectionUri));
        return Thing::Get(rt, field);
    }
    JavaResult Call(DesktopAndroidRuntime&, std::string_view method,
                    std::span<const JavaArg> args) override {
        NoMethod(method, args);
    }
};

// Keeps the columns in the order they were first put, each name at most once.
struct ContentValuesThing : Thing {
    MediaColumns values;
    std::string Type() const override { return "android.content.ContentValues"; }
    JavaResult Call(DesktopAndroidRuntime&, std::string_view method,
                    std::span<const JavaArg> args) override {
        if (method == "put" && args.size() == 2) {
            const std::string& key = StringArg(args, 0, "ContentValues.put");
            // Past the chain below a value has been assigned, because the last branch throws. A
            // JavaNull argument takes that branch too.
            MediaValue value;
            if (const auto* s = std::get_if<std::string>(&args[1]))
                value = *s;
            else if (const auto* i = std::get_if<JavaInt>(&args[1]))
                value = i->value;
            else if (const auto* l = std::get_if<JavaLong>(&args[1]))
                value = l->value;
            else
                NoMethod(method, args);
            // Replaces in place: putting a, b and then a again leaves two columns, with a still
            // first and holding the newer value.
            for (auto& [name, old] : values) {
                if (name == key) {
                    old = value;
                    return JavaNull{};
                }
            }
            values.emplace_back(key, std::move(value));
            return JavaNull{};
        }
        if (method == "size" && args.empty())
            return JavaInt{static_cast<int32_t>(values.size())};
        NoMethod(method, args);
    }
};

// Has to be owned by a shared_ptr, because setData calls shared_from_this; New creates it with
// make_shared.
struct IntentThing : Thing {
    std::string action;
    std::string data;
    std::string Type() const override { return "android.content.Intent"; }
    JavaResult Call(DesktopAndroidRuntime& rt, std::string_view method,
                    std::span<const JavaArg> args) override;
};

JavaResult IntentThing::Call(DesktopAndroidRuntime& rt, std::string_view method,
                             std::span<const JavaArg> args) {
    if (method == "setData" && args.size() == 1) {
        // Null is allowed here and clears the data set before.
        auto uri = RuntimeAccess::Object<UriThing>(rt, args[0], "Intent.setData", true);
        data = uri ? uri->text : std::string();
        // A second handle to the same intent, as Java's builder-style setter returns.
        return RuntimeAccess::Give(rt, shared_from_this());
    }
    if (method == "getAction" && args.empty())
        return action;
    NoMethod(method, args);
}

struct StreamThing : Thing {
    explicit StreamThing(int64_t id) : id(id) {}
    int64_t id;
    std::string Type() const override { return "java.io.OutputStream"; }
    JavaResult Call(DesktopAndroidRuntime& rt, std::string_view method,
                    std::span<const JavaArg> args) override {
        DesktopMediaStore& store = rt.MediaStore();
        if (method == "write" && args.size() == 1) {
            const auto* bytes = std::get_if<std::span<const uint8_t>>(&args[0]);
            if (!bytes)
                NoMethod(method, args);
            store.Write(id, *bytes);
            return JavaNull{};
        }
        if (method == "flush" && args.empty()) {
            store.Flush(id);
            return JavaNull{};
        }
        if (method == "close" && args.empty()) {
            store.Close(id);
            return JavaNull{};
        }
        NoMethod(method, args);
    }
};

// Finds the store's entry for a uri argument. A null argument already throws inside Object, so uri
// can be dereferenced, and an address without an id is an error rather than a null result.
int64_t EntryOf(DesktopAndroidRuntime& rt, const JavaArg& arg, std::string_view what) {
    auto uri = RuntimeAccess::Object<UriThing>(rt, arg, what);
    const std::optional<int64_t> id = DesktopMediaStore::IdOf(uri->text);
    if (!id)
        throw JavaError("IllegalArgumentException: Unknown URI: " + uri->text);
    return *id;
}

struct ResolverThing : Thing {
    std::string Type() const override { return "android.content.ContentResolver"; }
    JavaResult Call(DesktopAndroidRuntime& rt, std::string_view method,
                    std::span<const JavaArg> args) override {
        DesktopMediaStore& store = rt.MediaStore();
        if (method == "insert" && args.size() == 2) {
            auto collection = RuntimeAccess::Object<UriThing>(rt, args[0], "insert");
            auto values = RuntimeAccess::Object<ContentValuesThing>(rt, args[1], "insert");
            if (collection->text != DesktopMediaStore::kCollectionUri)
                throw JavaError("IllegalArgumentException: Unknown URI: " + collection->text);
            const bool may_write = rt.HasPermission(DesktopAndroidRuntime::kWriteExternalStorage);
            const std::optional<int64_t> id =
                store.Insert(values->values, rt.ApiLevel(), may_write);
            if (!id)
                return JavaNull{};
            return RuntimeAccess::Give(rt,
                                       std::make_shared<UriThing>(DesktopMediaStore::UriOf(*id)));
        }
        if (method == "openOutputStream" && args.size() == 1) {
            const std::optional<int64_t> stream =
                store.OpenOutputStream(EntryOf(rt, args[0], "openOutputStream"));
            if (!stream)
                return JavaNull{};
            return RuntimeAccess::Give(rt, std::make_shared<StreamThing>(*stream));
        }
        if (method == "update" && args.size() == 4 && IsNull(args[2]) && IsNull(args[3])) {
            const int64_t id = EntryOf(rt, args[0], "update");
            auto values = RuntimeAccess::Object<ContentValuesThing>(rt, args[1], "update");
            return JavaInt{store.Update(id, values->values)};
        }
        if (method == "delete" && args.size() == 3 && IsNull(args[1]) && IsNull(args[2]))
            return JavaInt{store.Delete(EntryOf(rt, args[0], "delete"))};
        NoMethod(method, args);
    }
};

struct ActivityThing : Thing {
    std::string Type() const override { return "android.app.Activity"; }
    JavaResult Call(DesktopAndroidRuntime& rt, std::string_view method,
                    std::span<const JavaArg> args) override {
        if (method == "getContentResolver" && args.empty())
            return RuntimeAccess::Give(rt, std::make_shared<ResolverThing>());
        if ((method == "sendBroadcast" || method == "startActivity") && args.size() == 1) {
            auto intent = RuntimeAccess::Object<IntentThing>(rt, args[0], method);
            // Broadcasts are handled before refuse_activities is looked at, so that switch does
            // not affect them.
            if (method == "sendBroadcast") {
                rt.broadcasts.push_back({intent->action, intent->data});
                return JavaNull{};
            }
            if (rt.refuse_activities)
                throw JavaError(
                    "android.content.ActivityNotFoundException: No Activity found to handle "
                    "Intent { act=" +
                    intent->action + " }");
            DesktopAndroidRuntime::IntentRecord record{intent->action, intent->data};
            // Opening comes before recording: if the launch throws, started_activities does not
            // list an activity that never started. The record is moved away only after its last
            // use.
            rt.OpenOnDesktop(record);
            rt.started_activities.push_back(std::move(record));
            return JavaNull{};
        }
        NoMethod(method, args);
    }
};

// Level 33 stands unless the variable holds a whole, non-negative decimal number that fits an int.
int LevelFromEnvironment() {
    const char* text = std::getenv("TRUCKGAME_ANDROID_API_LEVEL");
    int level = 33;
    if (text && *text) {
        int parsed = 0;
        const char* end = text + std::char_traits<char>::length(text);
        const auto [at, ec] = std::from_chars(text, end, parsed);
        // Requiring at == end rejects trailing text: 29 gives 29, while 29x stops at the x and
        // keeps 33. A value of -1 parses but fails the last test, and one too large for an int
        // sets ec.
        if (ec == std::errc() && at == end && parsed >= 0)
            level = parsed;
    }
    return level;
}

}  // namespace

// The environment is read once, here; afterwards only set_api_level changes the level. The single
// activity made here serves for the runtime's whole life.
DesktopAndroidRuntime::DesktopAndroidRuntime(Engine& engine)
    : engine_(engine),
      api_level_(LevelFromEnvironment()),
      store_(PicturesFolder()),
      activity_(std::make_shared<ActivityThing>()) {}

DesktopAndroidRuntime::~DesktopAndroidRuntime() = default;

std::vector<std::string> DesktopAndroidRuntime::DesktopNetworkSettingsCommand() {
    // The order is the order of preference. The first string of a row is the program, the rest are
    // its arguments.
    static const std::vector<std::vector<std::string>> kTools = {
        {"gnome-control-center", "wifi"},
        {"systemsettings", "kcm_networkmanagement"},
        {"systemsettings5", "kcm_networkmanagement"},
        {"nm-connection-editor"},
    };
    // Only the program name is searched for, but the whole row is returned, ready to launch.
    for (const auto& tool : kTools)
        if (ProcessLauncher::FindOnPath(tool[0]))
            return tool;
    return {};
}

void DesktopAndroidRuntime::OpenOnDesktop(const IntentRecord& intent) {
    // Other actions return at once, so for them startActivity does no more than record the intent.
    if (intent.action != kWirelessSettings)
        return;
    const std::vector<std::string> command = DesktopNetworkSettingsCommand();
    std::string error;
    // An empty command means no tool was found. It is tested first, which skips the launch and
    // keeps command[0] from being read when there is none.
    if (!command.empty() && !engine_.GetService<ProcessLauncher>().Launch(command, &error))
        throw JavaError("android.content.ActivityNotFoundException: " + command[0] + ": " + error);
}

// The set compares with std::less<>, so the view is looked up without building a string.
bool DesktopAndroidRuntime::HasPermission(std::string_view permission) const {
    return granted_.find(permission) != granted_.end();
}

void DesktopAndroidRuntime::RequestPermission(std::string_view permission) {
    // Recorded before the answer, so refused requests are listed too. Asking twice adds two
    // records but leaves one grant, and clearing grant_requests later takes no grant back.
    permission_requests.emplace_back(permission);
    if (grant_requests)
        granted_.emplace(permission);
}

// Runs first in the bridge calls that can throw. Release leaves it out, so handles can still be
// given back after set_present(false).
void DesktopAndroidRuntime::CheckPresent() const {
    if (!present_)
        throw JavaError("No Android runtime on this platform");
}

JavaHandle DesktopAndroidRuntime::Give(std::shared_ptr<Thing> thing) {
    // The counter only goes up and released numbers are not given out again, so a stale handle is
    // missed in the map rather than naming a newer object.
    const JavaHandle h = next_handle_++;
    handles_.emplace(h, std::move(thing));
    return h;
}

JavaHandle DesktopAndroidRuntime::FindClass(std::string_view name) {
    CheckPresent();
    if (name != kVersionClass && name != kColumnsClass && name != kImagesClass)
        throw JavaError("ClassNotFoundException: " + std::string(name));
    return Give(std::make_shared<ClassThing>(std::string(name)));
}

JavaHandle DesktopAndroidRuntime::CurrentActivity() {
    CheckPresent();
    // A new handle to the shared activity. Releasing it leaves the activity alive, since activity_
    // still owns it.
    return Give(activity_);
}

JavaResult DesktopAndroidRuntime::GetStatic(JavaHandle type, std::string_view field) {
    CheckPresent();
    auto it = handles_.find(type);
    if (it == handles_.end())
        throw JavaError("NullPointerException: static field " + std::string(field) +
                        " of a released handle");
    // Get may add a handle and so rehash the map. That invalidates the iterator, which is not used
    // again, but does not move the Thing.
    return it->second->Get(*this, field);
}

JavaHandle DesktopAndroidRuntime::New(std::string_view type, std::span<const JavaArg> args) {
    CheckPresent();
    if (type == "android.content.ContentValues" && args.empty())
        return Give(std::make_shared<ContentValuesThing>());
    // Without an argument the action stays empty; with one it must be a string, or StringArg
    // throws.
    if (type == "android.content.Intent" && args.size() <= 1) {
        auto intent = std::make_shared<IntentThing>();
        if (!args.empty())
            intent->action = StringArg(args, 0, "new Intent");
        return Give(std::move(intent));
    }
    // Reached only when the argument count did not fit, so a known class reports a missing
    // constructor and the line after it is left for unknown classes.
    if (type == "android.content.ContentValues" || type == "android.content.Intent")
        throw JavaError("NoSuchMethodError: no constructor with " + std::to_string(args.size()) +
                        " argument(s) in " + std::string(type));
    throw JavaError("ClassNotFoundException: " + std::string(type));
}

JavaResult DesktopAndroidRuntime::Call(JavaHandle object, std::string_view method,
                                       std::span<const JavaArg> args) {
    CheckPresent();
    auto it = handles_.find(object);
    if (it == handles_.end())
        throw JavaError("NullPointerException: " + std::string(method) + " on a released handle");
    // Keep the object alive through the call, whatever the call releases.
    std::shared_ptr<Thing> thing = it->second;
    return thing->Call(*this, method, args);
}

void DesktopAndroidRuntime::Release(JavaHandle handle) noexcept {
    // Erasing an unknown number, 0 included, does nothing, so a second release of the same handle
    // is allowed. The Thing itself lives on while another handle, activity_ or a running Call
    // still owns it.
    handles_.erase(handle);
}

}  // namespace engine
