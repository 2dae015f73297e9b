# A file manager on the session bus for the tests: owns org.freedesktop.FileManager1, appends
# "ShowItems URI" to the file named by the first argument for every URI it is asked to show,
# and prints "ready" once the name is its own.
import sys

from gi.repository import Gio, GLib

INTERFACE = """
<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowItems">
      <arg type="as" name="URIs" direction="in"/>
      <arg type="s" name="StartupId" direction="in"/>
    </method>
  </interface>
</node>
"""

record = sys.argv[1]
interface = Gio.DBusNodeInfo.new_for_xml(INTERFACE).interfaces[0]


def on_call(connection, sender, path, interface_name, method, parameters, invocation):
    uris, _ = parameters.unpack()
    with open(record, "a", encoding="utf-8") as out:
        for uri in uris:
            out.write(f"{method} {uri}\n")
    invocation.return_value(None)


def on_bus(connection, name):
    connection.register_object("/org/freedesktop/FileManager1", interface, on_call, None, None)


def on_name(connection, name):
    print("ready", flush=True)


Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.FileManager1", Gio.BusNameOwnerFlags.NONE,
                 on_bus, on_name, None)
GLib.MainLoop().run()
