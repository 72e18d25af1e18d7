# The layers of src/, lowest first: a folder may include headers of its own and
# of the layers below it only. Every other folder of src/ is a subsystem, which
# sits above the framework and below the shell.
set(VCRM_LAYERS platform controls core forms framework @subsystems shell app)
# The layers above the subsystems that may still name them: only the app, whose
# generated module list calls their registrations. The shell links them but
# reaches them through the registries and services like every other layer.
set(VCRM_NAMES_SUBSYSTEMS app)

# The includes allowed from one subsystem into another, as "from>to". Only the
# edges the program's design requires are listed; the build fails on any other.
# tasks>callcentre: the Tasks section installs the task steps of call
# registration (the call's task made or updated in the task editor) in the
# call centre, which sits below it and cannot name it.
# home>plugins: the home page places the home-page plugins in its middle group.
# reports>sales, tasks, marketing, documents, products: the report filter
# pages offer the lookup lists of those data modules.
set(VCRM_SUBSYSTEM_EDGES "customers>callcentre" "customers>sales" "marketing>customers" "products>sales" "tasks>sales"
    "tasks>marketing" "tasks>callcentre"
    "processes>tasks" "processes>sales"
    "reports>sales" "reports>tasks" "reports>marketing" "reports>documents" "reports>products"
    "documents>sales" "documents>marketing" "documents>products"
    "home>tasks" "home>plugins")
