// org
