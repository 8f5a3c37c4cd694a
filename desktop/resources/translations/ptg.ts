<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_PT" sourcelanguage="en_US">
<context>
    <name>global</name>
    <message>
        <source>Today</source>
        <translation>Hoje</translation>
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
        <translation>Dezembro</translation>
    </message>
    <message>
        <source>February</source>
        <translation>Fevereiro</translation>
    </message>
    <message>
        <source>January</source>
        <translation>Janeiro</translation>
    </message>
    <message>
        <source>July</source>
        <translation>Julho</translation>
    </message>
    <message>
        <source>June</source>
        <translation>Junho</translation>
    </message>
    <message>
        <source>March</source>
        <translation>Março</translation>
    </message>
    <message>
        <source>May</source>
        <translation>Maio</translation>
    </message>
    <message>
        <source>November</source>
        <translation>Novembro</translation>
    </message>
    <message>
        <source>October</source>
        <translation>Outubro</translation>
    </message>
    <message>
        <source>September</source>
        <translation>Setembro</translation>
    </message>
    <message>
        <source>Sunday</source>
        <translation>Domingo</translation>
    </message>
    <message>
        <source>Monday</source>
        <translation>Segunda-feira</translation>
    </message>
    <message>
        <source>Tuesday</source>
        <translation>Terça-feira</translation>
    </message>
    <message>
        <source>Wednesday</source>
        <translation>Quarta-feira</translation>
    </message>
    <message>
        <source>Thursday</source>
        <translation>Quinta-feira</translation>
    </message>
    <message>
        <source>Keyword</source>
        <translation>Palavra-chave</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Tipo</translation>
    </message>
    <message>
        <source>Date Range</source>
        <translation>Intervalo de datas</translation>
    </message>
    <message>
        <source>Customize</source>
        <translation>Personalizar</translation>
    </message>
    <message>
        <source>Yesterday</source>
        <translation>Ontem</translation>
    </message>
    <message>
        <source>Last Week</source>
        <translation>Semana passada</translation>
    </message>
    <message>
        <source>Last Month</source>
        <translation>Mês passado</translation>
    </message>
    <message>
        <source>From</source>
        <translation>De</translation>
    </message>
    <message>
        <source>To</source>
        <translation>Até</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Pesquisar</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Repor</translation>
    </message>
    <message>
        <source>No data </source>
        <translation>Sem dados </translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>item(s)</source>
        <translation>item(ns)</translation>
    </message>
    <message>
        <source>First Page</source>
        <translation>Primeira página</translation>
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
        <translation>%1 páginas seguintes</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>A carregar...</translation>
    </message>
    <message>
        <source>Copy to</source>
        <translation>Copiar para</translation>
    </message>
    <message>
        <source>Copying file</source>
        <translation>A copiar ficheiro</translation>
    </message>
    <message>
        <source>is less than</source>
        <translation>é menor que</translation>
    </message>
    <message>
        <source>is greater than</source>
        <translation>é maior que</translation>
    </message>
    <message>
        <source>equals</source>
        <translation>é igual a</translation>
    </message>
    <message>
        <source>Any</source>
        <translation>Qualquer</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Pasta</translation>
    </message>
    <message>
        <source>Any folder</source>
        <translation>Qualquer pasta</translation>
    </message>
    <message>
        <source>Any file</source>
        <translation>Qualquer ficheiro</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Tamanho</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Nome</translation>
    </message>
    <message>
        <source>Browse another backup task</source>
        <translation>Procurar outra tarefa de cópia de segurança</translation>
    </message>
    <message>
        <source>No folders found.</source>
        <translation>Não foram encontradas pastas.</translation>
    </message>
    <message>
        <source>Symbolic link</source>
        <translation>Ligação simbólica</translation>
    </message>
    <message>
        <source>Modified Date</source>
        <translation>Data de modificação</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Ficheiro</translation>
    </message>
    <message>
        <source>Failed to access the backup destination.</source>
        <translation>Não foi possível aceder ao destino da cópia de segurança.</translation>
    </message>
    <message>
        <source>Operation failed.</source>
        <translation>A operação falhou.</translation>
    </message>
    <message>
        <source>This action is not supported.</source>
        <translation>Esta ação não é suportada.</translation>
    </message>
    <message>
        <source>The available disk space on this device is insufficient.</source>
        <translation>O espaço em disco disponível neste dispositivo é insuficiente.</translation>
    </message>
    <message>
        <source>The folder does not exist.</source>
        <translation>A pasta não existe.</translation>
    </message>
    <message>
        <source>File or directory does not exist.</source>
        <translation>O ficheiro ou diretório não existe.</translation>
    </message>
    <message>
        <source>The backup destination does not exist.</source>
        <translation>O destino da cópia de segurança não existe.</translation>
    </message>
    <message>
        <source>The backup destination is busy. Please try again later.</source>
        <translation>O destino da cópia de segurança está ocupado. Tente novamente mais tarde.</translation>
    </message>
    <message>
        <source>The specified folder does not exist on the backup destination.</source>
        <translation>A pasta especificada não existe no destino da cópia de segurança.</translation>
    </message>
    <message>
        <source>Due to some previous erroneous operations, a rollback is required to protect your data. This operation will be performed automatically after the rollback.</source>
        <translation>Devido a operações erróneas anteriores, é necessária uma reversão para proteger os seus dados. Esta operação será executada automaticamente após a reversão.</translation>
    </message>
    <message>
        <source>Cannot perform this operation because other operations are in process.</source>
        <translation>Não é possível executar esta operação porque estão em curso outras operações.</translation>
    </message>
    <message>
        <source>Checking stored data... Please try again later.</source>
        <translation>A verificar os dados armazenados... Tente novamente mais tarde.</translation>
    </message>
    <message>
        <source>This task is temporarily unavailable. Please try again later.</source>
        <translation>Esta tarefa está temporariamente indisponível. Tente novamente mais tarde.</translation>
    </message>
    <message>
        <source>Cannot perform this operation because a backup task is in progress.</source>
        <translation>Não é possível executar esta operação porque está em curso uma tarefa de cópia de segurança.</translation>
    </message>
    <message>
        <source>Cannot perform this operation because a restore task is in progress.</source>
        <translation>Não é possível executar esta operação porque está em curso uma tarefa de restauro.</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>Ignorar</translation>
    </message>
    <message>
        <source>Insufficient privileges to access some subfolders under the destination shared folder. Please contact the destination administrator for assistance.</source>
        <translation>Privilégios insuficientes para aceder a algumas subpastas da pasta partilhada de destino. Contacte o administrador do destino.</translation>
    </message>
    <message>
        <source>Permission denied.</source>
        <translation>Permissão negada.</translation>
    </message>
    <message>
        <source>Invalid password</source>
        <translation>Palavra-passe inválida</translation>
    </message>
    <message>
        <source>Value of parameter is invalid.</source>
        <translation>O valor do parâmetro é inválido.</translation>
    </message>
    <message>
        <source>Never</source>
        <translation>Nunca</translation>
    </message>
    <message>
        <source>Enter password</source>
        <translation>Introduza a palavra-passe</translation>
    </message>
    <message>
        <source>Copy to...</source>
        <translation>Copiar para...</translation>
    </message>
    <message>
        <source>Shared Folder</source>
        <translation>Pasta partilhada</translation>
    </message>
    <message>
        <source>This desktop tool helps you browse and retrieve different versions of backup data created by Tessera Backup. Click the button below and open the .bkpi file in your backup target to start browsing.</source>
        <translation>Esta ferramenta de ambiente de trabalho ajuda-o a procurar e recuperar diferentes versões dos dados de cópia de segurança criados pelo Tessera Backup. Clique no botão abaixo e abra o ficheiro .bkpi no seu destino de cópia de segurança para começar.</translation>
    </message>
    <message>
        <source>Český</source>
        <translation>Český</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Aplicar</translation>
    </message>
    <message>
        <source>Shared folder corrupted</source>
        <translation>Pasta partilhada danificada</translation>
    </message>
    <message>
        <source>Overwrite</source>
        <translation>Substituir</translation>
    </message>
    <message>
        <source>File type not supported.</source>
        <translation>Tipo de ficheiro não suportado.</translation>
    </message>
    <message>
        <source>繁體中文</source>
        <translation>繁體中文</translation>
    </message>
    <message>
        <source>No available backup versions.</source>
        <translation>Não há versões de cópia de segurança disponíveis.</translation>
    </message>
    <message>
        <source>Saturday</source>
        <translation>Sábado</translation>
    </message>
    <message>
        <source>Friday</source>
        <translation>Sexta-feira</translation>
    </message>
    <message>
        <source>minutes</source>
        <translation>minutos</translation>
    </message>
    <message>
        <source>Stored data on the backup destination are corrupted.</source>
        <translation>Os dados armazenados no destino da cópia de segurança estão danificados.</translation>
    </message>
    <message>
        <source>简体中文</source>
        <translation>简体中文</translation>
    </message>
    <message>
        <source>The file/folder (%1) already exists.</source>
        <translation>O ficheiro/pasta (%1) já existe.</translation>
    </message>
    <message>
        <source>Please restart %1 to apply the new language settings.</source>
        <translation>Reinicie o %1 para aplicar as novas definições de idioma.</translation>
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
        <translation>Predefinição do sistema</translation>
    </message>
    <message>
        <source>© %1 Ovrelle. All rights reserved.</source>
        <translation>© %1 Ovrelle. Todos os direitos reservados.</translation>
    </message>
    <message>
        <source>File corrupted</source>
        <translation>Ficheiro danificado</translation>
    </message>
    <message>
        <source>Folder attributes corrupted</source>
        <translation>Atributos da pasta danificados</translation>
    </message>
    <message>
        <source>Partially copied the file/folder (%1).</source>
        <translation>O ficheiro/pasta (%1) foi copiado parcialmente.</translation>
    </message>
    <message>
        <source>seconds</source>
        <translation>segundos</translation>
    </message>
    <message>
        <source>Log in to your Ovrelle Cumulo Account</source>
        <translation>Inicie sessão na sua conta Ovrelle Cumulo</translation>
    </message>
    <message>
        <source>Last backup</source>
        <translation>Última cópia de segurança</translation>
    </message>
    <message>
        <source>Logout</source>
        <translation>Terminar sessão</translation>
    </message>
    <message>
        <source>Browse / Restore Cumulo Backup</source>
        <translation>Procurar / restaurar cópia de segurança do Cumulo</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>Duração</translation>
    </message>
    <message>
        <source>Browse Local Backup</source>
        <translation>Procurar cópia de segurança local</translation>
    </message>
    <message>
        <source>hours</source>
        <translation>horas</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Anterior</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Seguinte</translation>
    </message>
    <message>
        <source>Destination corrupted</source>
        <translation>Destino danificado</translation>
    </message>
    <message>
        <source>The server is under maintenance. Please try again later.</source>
        <translation>O servidor está em manutenção. Tente novamente mais tarde.</translation>
    </message>
    <message>
        <source>No active subscription found. Please check your subscriptions.</source>
        <translation>Não foi encontrada nenhuma subscrição ativa. Verifique as suas subscrições.</translation>
    </message>
    <message>
        <source>Target linked by another task</source>
        <translation>Destino associado a outra tarefa</translation>
    </message>
    <message>
        <source>Authentication failed. Please check your authentication credentials.</source>
        <translation>A autenticação falhou. Verifique as suas credenciais.</translation>
    </message>
    <message>
        <source>Too many requests have been sent. Please try again later.</source>
        <translation>Foram enviados demasiados pedidos. Tente novamente mais tarde.</translation>
    </message>
    <message>
        <source>No response from the destination server. Please check your network status and try again later.</source>
        <translation>Sem resposta do servidor de destino. Verifique o estado da sua rede e tente novamente mais tarde.</translation>
    </message>
    <message>
        <source>No response from the destination server. Please check your network status, make sure the destination ports 443 and 8443 are available, and try again later.</source>
        <translation>Sem resposta do servidor de destino. Verifique o estado da sua rede, certifique-se de que as portas de destino 443 e 8443 estão disponíveis e tente novamente mais tarde.</translation>
    </message>
    <message>
        <source>Connection expired. Please sign in again.</source>
        <translation>A ligação expirou. Inicie sessão novamente.</translation>
    </message>
    <message>
        <source>Select your backup task</source>
        <translation>Selecione a sua tarefa de cópia de segurança</translation>
    </message>
    <message>
        <source>Insufficient privileges to access this destination shared folder. Please contact the destination administrator for assistance.</source>
        <translation>Privilégios insuficientes para aceder a esta pasta partilhada de destino. Contacte o administrador do destino.</translation>
    </message>
    <message>
        <source>The backup format of this target is not supported.</source>
        <translation>O formato de cópia de segurança deste destino não é suportado.</translation>
    </message>
    <message>
        <source>Some backup files are missing from the target folder.</source>
        <translation>Faltam alguns ficheiros de cópia de segurança na pasta de destino.</translation>
    </message>
    <message>
        <source>The selected backup version does not exist.</source>
        <translation>A versão de cópia de segurança selecionada não existe.</translation>
    </message>
    <message>
        <source>Insufficient privileges to access this shared folder. Please contact the system administrator for assistance.</source>
        <translation>Privilégios insuficientes para aceder a esta pasta partilhada. Contacte o administrador do sistema.</translation>
    </message>
    <message>
        <source>Timeout. Please try again.</source>
        <translation>Tempo esgotado. Tente novamente.</translation>
    </message>
    <message>
        <source>Want to know more about Ovrelle Cumulo service?</source>
        <translation>Quer saber mais sobre o serviço Ovrelle Cumulo?</translation>
    </message>
    <message>
        <source>Browser default</source>
        <translation>Predefinição do navegador</translation>
    </message>
    <message>
        <source>Local backup</source>
        <translation>Cópia de segurança local</translation>
    </message>
    <message>
        <source>Version incompatible. Please update Varnel to the latest version.</source>
        <translation>Versão incompatível. Atualize o Varnel para a versão mais recente.</translation>
    </message>
    <message>
        <source>Ovrelle Varnel</source>
        <translation>Ovrelle Varnel</translation>
    </message>
    <message>
        <source>Welcome To Ovrelle Varnel</source>
        <translation>Bem-vindo ao Ovrelle Varnel</translation>
    </message>
    <message>
        <source>Terms of Service</source>
        <translation>Termos de Serviço</translation>
    </message>
    <message>
        <source>Privacy Statement</source>
        <translation>Declaração de Privacidade</translation>
    </message>
    <message>
        <source>Partially copied the file/folder (%1), error log is here(%2).</source>
        <translation>O ficheiro/pasta (%1) foi copiado parcialmente; o registo de erros está aqui (%2).</translation>
    </message>
    <message>
        <source>Browse backup in Ovrelle Cumulo Storage</source>
        <translation>Procurar cópia de segurança no Ovrelle Cumulo Storage</translation>
    </message>
    <message>
        <source>Cumulo Storage</source>
        <translation>Cumulo Storage</translation>
    </message>
    <message>
        <source>This desktop tool helps you browse and retrieve different versions of backup data created by Tessera Backup. Click the icon below to open the .bkpi file in your local disk or log in to Ovrelle Cumulo Storage and start browsing. For more details, please click the question mark at the upper right corner.</source>
        <translation>Esta ferramenta de ambiente de trabalho ajuda-o a procurar e recuperar diferentes versões dos dados de cópia de segurança criados pelo Tessera Backup. Clique no ícone abaixo para abrir o ficheiro .bkpi no seu disco local ou inicie sessão no Ovrelle Cumulo Storage para começar. Para mais informações, clique no ponto de interrogação no canto superior direito.</translation>
    </message>
    <message>
        <source>Log file is missing or not writable. Can not provide more information.</source>
        <translation>O ficheiro de registo está em falta ou não permite escrita. Não é possível fornecer mais informações.</translation>
    </message>
    <message>
        <source>Cannot copy this shared folder. You can only copy files/folders within this shared folder.</source>
        <translation>Não é possível copiar esta pasta partilhada. Só pode copiar ficheiros/pastas dentro desta pasta partilhada.</translation>
    </message>
    <message>
        <source>Copied the file/folder (%1).</source>
        <translation>O ficheiro/pasta (%1) foi copiado.</translation>
    </message>
    <message>
        <source>Could not set the attributes of these folders:</source>
        <translation>Não foi possível definir os atributos destas pastas:</translation>
    </message>
    <message>
        <source>owner</source>
        <translation>proprietário</translation>
    </message>
    <message>
        <source>permissions</source>
        <translation>permissões</translation>
    </message>
    <message>
        <source>times</source>
        <translation>horas</translation>
    </message>
    <message>
        <source>The selected file or folder is not a backup target.</source>
        <translation>O ficheiro ou a pasta selecionada não é um destino de cópia de segurança.</translation>
    </message>
    <message>
        <source>Browse and Retrieve Backup Files</source>
        <translation>Procurar e recuperar ficheiros de cópia de segurança</translation>
    </message>
    <message>
        <source>Version: %1</source>
        <translation>Versão: %1</translation>
    </message>
</context>
</TS>
