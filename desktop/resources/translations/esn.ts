<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES" sourcelanguage="en_US">
<context>
    <name>global</name>
    <message>
        <source>Today</source>
        <translation>Hoy</translation>
    </message>
    <message>
        <source>April</source>
        <translation>Abril</translation>
    </message>
    <message>
        <source>August</source>
        <translation>Agosto</translation>
    </message>
    <message>
        <source>December</source>
        <translation>Diciembre</translation>
    </message>
    <message>
        <source>February</source>
        <translation>Febrero</translation>
    </message>
    <message>
        <source>January</source>
        <translation>Enero</translation>
    </message>
    <message>
        <source>July</source>
        <translation>Julio</translation>
    </message>
    <message>
        <source>June</source>
        <translation>Junio</translation>
    </message>
    <message>
        <source>March</source>
        <translation>Marzo</translation>
    </message>
    <message>
        <source>May</source>
        <translation>Mayo</translation>
    </message>
    <message>
        <source>November</source>
        <translation>Noviembre</translation>
    </message>
    <message>
        <source>October</source>
        <translation>Octubre</translation>
    </message>
    <message>
        <source>September</source>
        <translation>Septiembre</translation>
    </message>
    <message>
        <source>Sunday</source>
        <translation>Domingo</translation>
    </message>
    <message>
        <source>Monday</source>
        <translation>Lunes</translation>
    </message>
    <message>
        <source>Tuesday</source>
        <translation>Martes</translation>
    </message>
    <message>
        <source>Wednesday</source>
        <translation>Miércoles</translation>
    </message>
    <message>
        <source>Thursday</source>
        <translation>Jueves</translation>
    </message>
    <message>
        <source>Keyword</source>
        <translation>Palabra clave</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Tipo</translation>
    </message>
    <message>
        <source>Date Range</source>
        <translation>Intervalo de fechas</translation>
    </message>
    <message>
        <source>Customize</source>
        <translation>Personalizar</translation>
    </message>
    <message>
        <source>Yesterday</source>
        <translation>Ayer</translation>
    </message>
    <message>
        <source>Last Week</source>
        <translation>Semana pasada</translation>
    </message>
    <message>
        <source>Last Month</source>
        <translation>Mes pasado</translation>
    </message>
    <message>
        <source>From</source>
        <translation>Desde</translation>
    </message>
    <message>
        <source>To</source>
        <translation>Hasta</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Buscar</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Restablecer</translation>
    </message>
    <message>
        <source>No data </source>
        <translation>Sin datos </translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>item(s)</source>
        <translation>elemento(s)</translation>
    </message>
    <message>
        <source>First Page</source>
        <translation>Primera página</translation>
    </message>
    <message>
        <source>Previous %1 pages</source>
        <translation>%1 páginas anteriores</translation>
    </message>
    <message>
        <source>Last Page</source>
        <translation>Última página</translation>
    </message>
    <message>
        <source>Next %1 pages</source>
        <translation>%1 páginas siguientes</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>Cargando...</translation>
    </message>
    <message>
        <source>Copy to</source>
        <translation>Copiar en</translation>
    </message>
    <message>
        <source>Copying file</source>
        <translation>Copiando archivo</translation>
    </message>
    <message>
        <source>is less than</source>
        <translation>es menor que</translation>
    </message>
    <message>
        <source>is greater than</source>
        <translation>es mayor que</translation>
    </message>
    <message>
        <source>equals</source>
        <translation>es igual a</translation>
    </message>
    <message>
        <source>Any</source>
        <translation>Cualquiera</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Carpeta</translation>
    </message>
    <message>
        <source>Any folder</source>
        <translation>Cualquier carpeta</translation>
    </message>
    <message>
        <source>Any file</source>
        <translation>Cualquier archivo</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Tamaño</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Nombre</translation>
    </message>
    <message>
        <source>Browse another backup task</source>
        <translation>Examinar otra tarea de copia de seguridad</translation>
    </message>
    <message>
        <source>No folders found.</source>
        <translation>No se encontraron carpetas.</translation>
    </message>
    <message>
        <source>Symbolic link</source>
        <translation>Enlace simbólico</translation>
    </message>
    <message>
        <source>Modified Date</source>
        <translation>Fecha de modificación</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Archivo</translation>
    </message>
    <message>
        <source>Failed to access the backup destination.</source>
        <translation>No se puede acceder al destino de la copia de seguridad.</translation>
    </message>
    <message>
        <source>Operation failed.</source>
        <translation>Error en la operación.</translation>
    </message>
    <message>
        <source>This action is not supported.</source>
        <translation>Esta acción no es compatible.</translation>
    </message>
    <message>
        <source>The available disk space on this device is insufficient.</source>
        <translation>El espacio disponible en el disco de este dispositivo es insuficiente.</translation>
    </message>
    <message>
        <source>The folder does not exist.</source>
        <translation>La carpeta no existe.</translation>
    </message>
    <message>
        <source>File or directory does not exist.</source>
        <translation>El archivo o directorio no existe.</translation>
    </message>
    <message>
        <source>The backup destination does not exist.</source>
        <translation>El destino de la copia de seguridad no existe.</translation>
    </message>
    <message>
        <source>The backup destination is busy. Please try again later.</source>
        <translation>El destino de la copia de seguridad está ocupado. Vuelva a intentarlo más tarde.</translation>
    </message>
    <message>
        <source>The specified folder does not exist on the backup destination.</source>
        <translation>La carpeta especificada no existe en el destino de la copia de seguridad.</translation>
    </message>
    <message>
        <source>Due to some previous erroneous operations, a rollback is required to protect your data. This operation will be performed automatically after the rollback.</source>
        <translation>Debido a operaciones erróneas anteriores, es necesaria una reversión para proteger sus datos. Esta operación se realizará automáticamente después de la reversión.</translation>
    </message>
    <message>
        <source>Cannot perform this operation because other operations are in process.</source>
        <translation>No se puede realizar esta operación porque hay otras operaciones en curso.</translation>
    </message>
    <message>
        <source>Checking stored data... Please try again later.</source>
        <translation>Comprobando los datos almacenados... Vuelva a intentarlo más tarde.</translation>
    </message>
    <message>
        <source>This task is temporarily unavailable. Please try again later.</source>
        <translation>Esta tarea no está disponible temporalmente. Vuelva a intentarlo más tarde.</translation>
    </message>
    <message>
        <source>Cannot perform this operation because a backup task is in progress.</source>
        <translation>No se puede realizar esta operación porque hay una tarea de copia de seguridad en curso.</translation>
    </message>
    <message>
        <source>Cannot perform this operation because a restore task is in progress.</source>
        <translation>No se puede realizar esta operación porque hay una tarea de restauración en curso.</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>Omitir</translation>
    </message>
    <message>
        <source>Insufficient privileges to access some subfolders under the destination shared folder. Please contact the destination administrator for assistance.</source>
        <translation>Privilegios insuficientes para acceder a algunas subcarpetas de la carpeta compartida de destino. Póngase en contacto con el administrador del destino.</translation>
    </message>
    <message>
        <source>Permission denied.</source>
        <translation>Permiso denegado.</translation>
    </message>
    <message>
        <source>Invalid password</source>
        <translation>Contraseña no válida</translation>
    </message>
    <message>
        <source>Value of parameter is invalid.</source>
        <translation>El valor del parámetro no es válido.</translation>
    </message>
    <message>
        <source>Enter password</source>
        <translation>Introduzca la contraseña</translation>
    </message>
    <message>
        <source>Copy to...</source>
        <translation>Copiar en...</translation>
    </message>
    <message>
        <source>Shared Folder</source>
        <translation>Carpeta compartida</translation>
    </message>
    <message>
        <source>This desktop tool helps you browse and retrieve different versions of backup data created by Tessera Backup. Click the button below and open the .bkpi file in your backup target to start browsing.</source>
        <translation>Esta herramienta de escritorio le permite examinar y recuperar distintas versiones de los datos de copia de seguridad creados por Tessera Backup. Haga clic en el botón de abajo y abra el archivo .bkpi de su destino de copia de seguridad para empezar.</translation>
    </message>
    <message>
        <source>Český</source>
        <translation>Český</translation>
    </message>
    <message>
        <source>Overwrite</source>
        <translation>Sobrescribir</translation>
    </message>
    <message>
        <source>File type not supported.</source>
        <translation>Tipo de archivo no compatible.</translation>
    </message>
    <message>
        <source>繁體中文</source>
        <translation>繁體中文</translation>
    </message>
    <message>
        <source>No available backup versions.</source>
        <translation>No hay versiones de copia de seguridad disponibles.</translation>
    </message>
    <message>
        <source>Saturday</source>
        <translation>Sábado</translation>
    </message>
    <message>
        <source>Friday</source>
        <translation>Viernes</translation>
    </message>
    <message>
        <source>Stored data on the backup destination are corrupted.</source>
        <translation>Los datos almacenados en el destino de la copia de seguridad están dañados.</translation>
    </message>
    <message>
        <source>简体中文</source>
        <translation>简体中文</translation>
    </message>
    <message>
        <source>The file/folder (%1) already exists.</source>
        <translation>El archivo o carpeta (%1) ya existe.</translation>
    </message>
    <message>
        <source>Please restart %1 to apply the new language settings.</source>
        <translation>Reinicie %1 para aplicar la nueva configuración de idioma.</translation>
    </message>
    <message>
        <source>Dansk</source>
        <translation>Dansk</translation>
    </message>
    <message>
        <source>English</source>
        <translation>English</translation>
    </message>
    <message>
        <source>Magyar</source>
        <translation>Magyar</translation>
    </message>
    <message>
        <source>Italiano</source>
        <translation>Italiano</translation>
    </message>
    <message>
        <source>日本語</source>
        <translation>日本語</translation>
    </message>
    <message>
        <source>한국어</source>
        <translation>한국어</translation>
    </message>
    <message>
        <source>Nederlands</source>
        <translation>Nederlands</translation>
    </message>
    <message>
        <source>Norsk</source>
        <translation>Norsk</translation>
    </message>
    <message>
        <source>Polski</source>
        <translation>Polski</translation>
    </message>
    <message>
        <source>Português do Brasil</source>
        <translation>Português do Brasil</translation>
    </message>
    <message>
        <source>Português Europeu</source>
        <translation>Português Europeu</translation>
    </message>
    <message>
        <source>Русский</source>
        <translation>Русский</translation>
    </message>
    <message>
        <source>Svenska</source>
        <translation>Svenska</translation>
    </message>
    <message>
        <source>Deutsch</source>
        <translation>Deutsch</translation>
    </message>
    <message>
        <source>Français</source>
        <translation>Français</translation>
    </message>
    <message>
        <source>Español</source>
        <translation>Español</translation>
    </message>
    <message>
        <source>System default</source>
        <translation>Predeterminado del sistema</translation>
    </message>
    <message>
        <source>© %1 Ovrelle. All rights reserved.</source>
        <translation>© %1 Ovrelle. Todos los derechos reservados.</translation>
    </message>
    <message>
        <source>Partially copied the file/folder (%1).</source>
        <translation>El archivo o carpeta (%1) se copió solo parcialmente.</translation>
    </message>
    <message>
        <source>Log in to your Ovrelle Cumulo Account</source>
        <translation>Inicie sesión en su cuenta de Ovrelle Cumulo</translation>
    </message>
    <message>
        <source>Logout</source>
        <translation>Cerrar sesión</translation>
    </message>
    <message>
        <source>Browse / Restore Cumulo Backup</source>
        <translation>Examinar / restaurar copia de seguridad de Cumulo</translation>
    </message>
    <message>
        <source>Browse Local Backup</source>
        <translation>Examinar copia de seguridad local</translation>
    </message>
    <message>
        <source>The server is under maintenance. Please try again later.</source>
        <translation>El servidor está en mantenimiento. Vuelva a intentarlo más tarde.</translation>
    </message>
    <message>
        <source>No active subscription found. Please check your subscriptions.</source>
        <translation>No se encontró ninguna suscripción activa. Compruebe sus suscripciones.</translation>
    </message>
    <message>
        <source>Target linked by another task</source>
        <translation>Destino vinculado a otra tarea</translation>
    </message>
    <message>
        <source>Authentication failed. Please check your authentication credentials.</source>
        <translation>Error de autenticación. Compruebe sus credenciales.</translation>
    </message>
    <message>
        <source>Too many requests have been sent. Please try again later.</source>
        <translation>Se han enviado demasiadas solicitudes. Vuelva a intentarlo más tarde.</translation>
    </message>
    <message>
        <source>No response from the destination server. Please check your network status and try again later.</source>
        <translation>No hay respuesta del servidor de destino. Compruebe el estado de su red y vuelva a intentarlo más tarde.</translation>
    </message>
    <message>
        <source>No response from the destination server. Please check your network status, make sure the destination ports 443 and 8443 are available, and try again later.</source>
        <translation>No hay respuesta del servidor de destino. Compruebe el estado de su red, asegúrese de que los puertos de destino 443 y 8443 estén disponibles y vuelva a intentarlo más tarde.</translation>
    </message>
    <message>
        <source>Connection expired. Please sign in again.</source>
        <translation>La conexión ha caducado. Vuelva a iniciar sesión.</translation>
    </message>
    <message>
        <source>Select your backup task</source>
        <translation>Seleccione su tarea de copia de seguridad</translation>
    </message>
    <message>
        <source>Insufficient privileges to access this destination shared folder. Please contact the destination administrator for assistance.</source>
        <translation>Privilegios insuficientes para acceder a esta carpeta compartida de destino. Póngase en contacto con el administrador del destino.</translation>
    </message>
    <message>
        <source>The backup format of this target is not supported.</source>
        <translation>El formato de copia de seguridad de este destino no es compatible.</translation>
    </message>
    <message>
        <source>Some backup files are missing from the target folder.</source>
        <translation>Faltan algunos archivos de copia de seguridad en la carpeta de destino.</translation>
    </message>
    <message>
        <source>The selected backup version does not exist.</source>
        <translation>La versión de copia de seguridad seleccionada no existe.</translation>
    </message>
    <message>
        <source>Insufficient privileges to access this shared folder. Please contact the system administrator for assistance.</source>
        <translation>Privilegios insuficientes para acceder a esta carpeta compartida. Póngase en contacto con el administrador del sistema.</translation>
    </message>
    <message>
        <source>Timeout. Please try again.</source>
        <translation>Tiempo de espera agotado. Vuelva a intentarlo.</translation>
    </message>
    <message>
        <source>Want to know more about Ovrelle Cumulo service?</source>
        <translation>¿Quiere saber más sobre el servicio Ovrelle Cumulo?</translation>
    </message>
    <message>
        <source>Browser default</source>
        <translation>Predeterminado del navegador</translation>
    </message>
    <message>
        <source>Local backup</source>
        <translation>Copia de seguridad local</translation>
    </message>
    <message>
        <source>Version incompatible. Please update Varnel to the latest version.</source>
        <translation>Versión incompatible. Actualice Varnel a la última versión.</translation>
    </message>
    <message>
        <source>Ovrelle Varnel</source>
        <translation>Ovrelle Varnel</translation>
    </message>
    <message>
        <source>Welcome To Ovrelle Varnel</source>
        <translation>Bienvenido a Ovrelle Varnel</translation>
    </message>
    <message>
        <source>Terms of Service</source>
        <translation>Condiciones del servicio</translation>
    </message>
    <message>
        <source>Privacy Statement</source>
        <translation>Declaración de privacidad</translation>
    </message>
    <message>
        <source>Partially copied the file/folder (%1), error log is here(%2).</source>
        <translation>El archivo o carpeta (%1) se copió solo parcialmente; el registro de errores está aquí (%2).</translation>
    </message>
    <message>
        <source>Browse backup in Ovrelle Cumulo Storage</source>
        <translation>Examinar copia de seguridad en Ovrelle Cumulo Storage</translation>
    </message>
    <message>
        <source>Cumulo Storage</source>
        <translation>Cumulo Storage</translation>
    </message>
    <message>
        <source>This desktop tool helps you browse and retrieve different versions of backup data created by Tessera Backup. Click the icon below to open the .bkpi file in your local disk or log in to Ovrelle Cumulo Storage and start browsing. For more details, please click the question mark at the upper right corner.</source>
        <translation>Esta herramienta de escritorio le permite examinar y recuperar distintas versiones de los datos de copia de seguridad creados por Tessera Backup. Haga clic en el icono de abajo para abrir el archivo .bkpi de su disco local o inicie sesión en Ovrelle Cumulo Storage para empezar. Para más información, haga clic en el signo de interrogación de la esquina superior derecha.</translation>
    </message>
    <message>
        <source>Log file is missing or not writable. Can not provide more information.</source>
        <translation>Falta el archivo de registro o no se puede escribir en él. No se puede proporcionar más información.</translation>
    </message>
    <message>
        <source>Cannot copy this shared folder. You can only copy files/folders within this shared folder.</source>
        <translation>No se puede copiar esta carpeta compartida. Solo puede copiar archivos y carpetas dentro de ella.</translation>
    </message>
    <message>
        <source>Copied the file/folder (%1).</source>
        <translation>El archivo o carpeta (%1) se copió.</translation>
    </message>
    <message>
        <source>Could not set the attributes of these folders:</source>
        <translation>No se pudieron establecer los atributos de estas carpetas:</translation>
    </message>
    <message>
        <source>owner</source>
        <translation>propietario</translation>
    </message>
    <message>
        <source>permissions</source>
        <translation>permisos</translation>
    </message>
    <message>
        <source>times</source>
        <translation>fechas</translation>
    </message>
    <message>
        <source>The selected file or folder is not a backup target.</source>
        <translation>El archivo o carpeta seleccionado no es un destino de copia de seguridad.</translation>
    </message>
    <message>
        <source>Browse and Retrieve Backup Files</source>
        <translation>Examinar y recuperar archivos de copia de seguridad</translation>
    </message>
    <message>
        <source>Version: %1</source>
        <translation>Versión: %1</translation>
    </message>
</context>
</TS>
