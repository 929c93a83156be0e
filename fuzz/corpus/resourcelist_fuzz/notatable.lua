resourceList = "list"
