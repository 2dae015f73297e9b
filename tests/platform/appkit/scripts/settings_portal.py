# The desktop portal's settings on the session bus for the tests: owns
# org.freedesktop.portal.Desktop and answers Settings.Read of org.freedesktop.appearance
# color-scheme with the first argument (a number), or never answers when it is "silent".
# SIGUSR1 changes the scheme to 1 (dark), SIGUSR2 to 2 (light), each with a SettingChanged
# signal. Prints "ready" once the name is its own, "read" for each Read, "changed N" after a change.
import signal
import sys

from gi.repository import Gio, GLib

INTERFACE = """
<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="Read">
      <arg type="s" name="namespace" direction="in"/>
      <arg type="s" name="key" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <signal name="SettingChanged">
      <arg type="s" name="namespace"/>
      <arg type="s" name="key"/>
      <arg type="v" name="value"/>
    </signal>
  </interface>
</node>
"""
PATH = "/org/freedesktop/portal/desktop"
NAMESPACE = "org.freedesktop.appearance"

silent = sys.argv[1] == "silent"
scheme = 0 if silent else int(sys.argv[1])
interface = Gio.DBusNodeInfo.new_for_xml(INTERFACE).interfaces[0]
bus = None
held = []


def on_call(connection, sender, path, interface_name, method, parameters, invocation):
    namespace, key = parameters.unpack()
    print("read", flush=True)
    if silent:
        held.append(invocation)
    elif (namespace, key) == (NAMESPACE, "color-scheme"):
        # Read answers the value wrapped once more, as the portal does.
        invocation.return_value(GLib.Variant("(v)", (GLib.Variant("v", GLib.Variant("u", scheme)),)))
    else:
        invocation.return_dbus_error("org.freedesktop.portal.Error.NotFound", "no such setting")


def change(value):
    global scheme
    scheme = value
    bus.emit_signal(None, PATH, "org.freedesktop.portal.Settings", "SettingChanged",
                    GLib.Variant("(ssv)", (NAMESPACE, "color-scheme", GLib.Variant("u", value))))
    bus.flush_sync(None)
    print(f"changed {value}", flush=True)
    return GLib.SOURCE_CONTINUE


def on_bus(connection, name):
    global bus
    bus = connection
    connection.register_object(PATH, interface, on_call, None, None)


def on_name(connection, name):
    print("ready", flush=True)


GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGUSR1, change, 1)
GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGUSR2, change, 2)
Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.portal.Desktop", Gio.BusNameOwnerFlags.NONE,
                 on_bus, on_name, None)
GLib.MainLoop().run()
